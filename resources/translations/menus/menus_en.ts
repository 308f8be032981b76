<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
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
        <translation>Preferred audio</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Preferred subtitle</source>
        <translation>Preferred subtitles</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Aspect Ratio</source>
        <translation>Aspect ratio</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Foreground</source>
        <translation>Stay on top</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/audioandvideosettingview.cpp"/>
        <source>Hardware 
acceleration</source>
        <translation>Hardware 
acceleration</translation>
    </message>
</context>
<context>
    <name>CommonSettingView</name>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Full Screen</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>TransParent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Subtitle</source>
        <translation>Subtitles</translation>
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
        <translation>Preferred audio track</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Deutsch</source>
        <comment>preferred audio or subtitle language</comment>
        <translation>German</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>English</source>
        <comment>preferred audio or subtitle language</comment>
        <translation>English</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Preferred subtitle language</source>
        <translation>Preferred subtitle language</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Inactive</source>
        <translation>Inactive</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Active</source>
        <translation>Active</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Fullscreen</source>
        <translation>Fullscreen</translation>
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
        <translation>OFF</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Reliefs the main processor by 
running some of the software&apos;s 
tasks on the GPU, 
if supported by the system.</source>
        <translation>Relieves the main processor by 
running some of the software&apos;s 
tasks on the GPU, 
if supported by the system.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/commonsettingview.cpp"/>
        <source>Activating the hardware acceleration might result in problems with the display of audio and video</source>
        <translation>Activating the hardware acceleration might cause problems with the playback of sound and picture</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>SEARCH</source>
        <translation>SEARCH</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>TV GUIDE</source>
        <translation>TV GUIDE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/mainmenu.cpp"/>
        <source>SETTINGS</source>
        <translation>SETTINGS</translation>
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
        <translation>SETTINGS</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Channel search</source>
        <translation>Channel search</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Channel List</source>
        <translation>Channel List</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Audio &amp;&amp; Video</source>
        <translation>Audio &amp;&amp; Video</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>OSD Language</source>
        <translation>OSD Language</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Teletext</source>
        <translation>Teletext</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>CI Menu</source>
        <translation>CI Menu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SERVICE</source>
        <translation>SERVICE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>SW updates</source>
        <translation>Software updates</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>FAQ &amp;&amp; Support</source>
        <translation>FAQ &amp;&amp; Support</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Brivo Vidlet Service</source>
        <translation>Brivo Vidlet Service</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/settingview.cpp"/>
        <source>Text Message</source>
        <translation>Text messages</translation>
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
        <translation>Full Screen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>TransParent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>Subtitle</source>
        <translation>Subtitle</translation>
    </message>
</context>
</TS>
