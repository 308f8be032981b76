<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AudioAndVideoSettingView</name>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>AUDIO</source>
        <translation>AUDIO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>VIDEO</source>
        <translation>VIDEO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Preferred audio</source>
        <translation>Bevorzugter Ton</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Preferred subtitle</source>
        <translation>Bevorzugte Untertitel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Aspect Ratio</source>
        <translation>Seitenverhältnis</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Foreground</source>
        <translation>Im Vordergrund</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Hardware 
acceleration</source>
        <translation>Hardware-
beschleunigung</translation>
    </message>
</context>
<context>
    <name>CommonSettingView</name>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>TransParent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Subtitle</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>English</source>
        <comment>on-screen language, named in itself</comment>
        <translation>English</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Czech</source>
        <comment>on-screen language, named in itself</comment>
        <translation>Čeština</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Slovakia</source>
        <comment>on-screen language, named in itself</comment>
        <translation>Slovenčina</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Deutsch</source>
        <comment>on-screen language, named in itself</comment>
        <translation>Deutsch</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Preferred audio stream</source>
        <translation>Bevorzugte Tonspur</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Deutsch</source>
        <comment>preferred audio or subtitle language</comment>
        <translation>Deutsch</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>English</source>
        <comment>preferred audio or subtitle language</comment>
        <translation>Englisch</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Preferred subtitle language</source>
        <translation>Bevorzugte Untertitelsprache</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Inactive</source>
        <translation>Inaktiv</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Fullscreen</source>
        <translation>Bildfüllend</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>4:3</source>
        <translation>4:3</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>16:9</source>
        <translation>16:9</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>21:9</source>
        <translation>21:9</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>ON</source>
        <translation>EIN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Reliefs the main processor by 
running some of the software&apos;s 
tasks on the GPU, 
if supported by the system.</source>
        <translation>Entlastet den Hauptprozessor, indem 
einige Aufgaben der Software 
auf der Grafikkarte laufen, 
sofern das System es unterstützt.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Activating the hardware acceleration might result in problems with the display of audio and video</source>
        <translation>Das Einschalten der Hardwarebeschleunigung kann zu Fehlern bei der Wiedergabe von Ton und Bild führen</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>SEARCH</source>
        <translation>SUCHE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>TV GUIDE</source>
        <translation>TV-PROGRAMM</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>SETTINGS</source>
        <translation>EINSTELLUNGEN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>Signal</source>
        <translation>Signal</translation>
    </message>
</context>
<context>
    <name>SettingView</name>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SETTINGS</source>
        <translation>EINSTELLUNGEN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Channel search</source>
        <translation>Sendersuchlauf</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Channel List</source>
        <translation>Senderliste</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Audio &amp;&amp; Video</source>
        <translation>Ton &amp;&amp; Bild</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>OSD Language</source>
        <translation>Menüsprache</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Teletext</source>
        <translation>Videotext</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>CI Menu</source>
        <translation>CI-Menü</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SERVICE</source>
        <translation>SERVICE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SW updates</source>
        <translation>Software-Updates</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>FAQ &amp;&amp; Support</source>
        <translation>FAQ &amp;&amp; Hilfe</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Manual</source>
        <translation>Handbuch</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Brivo Vidlet Service</source>
        <translation>Brivo Vidlet Service</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Text Message</source>
        <translation>Textnachrichten</translation>
    </message>
</context>
<context>
    <name>TeleTextSetting</name>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.ui"/>
        <source>TeleTextSetting</source>
        <translation>TeleTextSetting</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.ui"/>
        <source>RadioButton</source>
        <translation>RadioButton</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>TransParent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>Subtitle</source>
        <translation>Untertitel</translation>
    </message>
</context>
</TS>
