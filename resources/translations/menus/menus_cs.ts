<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>AudioAndVideoSettingView</name>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>AUDIO</source>
        <translation>ZVUK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>VIDEO</source>
        <translation>OBRAZ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Preferred audio</source>
        <translation>Preferovaný zvuk</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Preferred subtitle</source>
        <translation>Preferované titulky</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Zoom</source>
        <translation>Přiblížení</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Aspect Ratio</source>
        <translation>Poměr stran</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Foreground</source>
        <translation>V popředí</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Hardware 
acceleration</source>
        <translation>Hardwarová 
akcelerace</translation>
    </message>
</context>
<context>
    <name>CommonSettingView</name>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Full Screen</source>
        <translation>Celá obrazovka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>TransParent</source>
        <translation>Průhledně</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Subtitle</source>
        <translation>Titulky</translation>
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
        <translation>Preferovaná zvuková stopa</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Deutsch</source>
        <comment>preferred audio or subtitle language</comment>
        <translation>Němčina</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>English</source>
        <comment>preferred audio or subtitle language</comment>
        <translation>Angličtina</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Preferred subtitle language</source>
        <translation>Preferovaný jazyk titulků</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Inactive</source>
        <translation>Neaktivní</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Active</source>
        <translation>Aktivní</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Default</source>
        <translation>Výchozí</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Fullscreen</source>
        <translation>Přes celou obrazovku</translation>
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
        <translation>VYP</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>ON</source>
        <translation>ZAP</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Reliefs the main processor by 
running some of the software&apos;s 
tasks on the GPU, 
if supported by the system.</source>
        <translation>Odlehčí hlavnímu procesoru tím, 
že některé úlohy softwaru 
poběží na grafickém procesoru, 
pokud to systém podporuje.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Warning</source>
        <translation>Upozornění</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Activating the hardware acceleration might result in problems with the display of audio and video</source>
        <translation>Zapnutí hardwarové akcelerace může způsobit potíže při přehrávání zvuku a obrazu</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>SEARCH</source>
        <translation>HLEDAT</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>TV GUIDE</source>
        <translation>TV PROGRAM</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>SETTINGS</source>
        <translation>NASTAVENÍ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>Signal</source>
        <translation>Signál</translation>
    </message>
</context>
<context>
    <name>SettingView</name>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SETTINGS</source>
        <translation>NASTAVENÍ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Channel search</source>
        <translation>Vyhledání kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Channel List</source>
        <translation>Seznam kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Audio &amp;&amp; Video</source>
        <translation>Zvuk &amp;&amp; obraz</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>OSD Language</source>
        <translation>Jazyk nabídek</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Teletext</source>
        <translation>Teletext</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>CI Menu</source>
        <translation>Nabídka CI</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SERVICE</source>
        <translation>SERVIS</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SW updates</source>
        <translation>Aktualizace softwaru</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>FAQ &amp;&amp; Support</source>
        <translation>Časté dotazy &amp;&amp; podpora</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Manual</source>
        <translation>Příručka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Brivo Vidlet Service</source>
        <translation>Služba Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Text Message</source>
        <translation>Textové zprávy</translation>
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
        <translation>Celá obrazovka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>TransParent</source>
        <translation>Průhledně</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>Subtitle</source>
        <translation>Titulky</translation>
    </message>
</context>
</TS>
