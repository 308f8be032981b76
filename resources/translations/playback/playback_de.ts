<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ChannelsBt</name>
    <message>
        <location filename="../../../ZebPlayer/playback/channelsbt.ui"/>
        <source>ChannelsBt</source>
        <translation>ChannelsBt</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/channelsbt.cpp"/>
        <source>       CHANNELS</source>
        <translation>       SENDER</translation>
    </message>
</context>
<context>
    <name>NoSignalLayer</name>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.ui"/>
        <source>NoSignalLayer</source>
        <translation>NoSignalLayer</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Leider ist zurzeit kein TV-Signal verfügbar.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Bitte prüfen Sie die Verbindung zwischen Ihrem TV-Stick und der Antenne. 
Außerdem können Sie die Position der Antenne verändern, 
um dieses Programm wieder zu sehen.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Benötigen Sie Hilfe?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Weitere Informationen finden Sie auf unserer Website</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>und in Ihrem</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>Kundenkonto</translation>
    </message>
</context>
<context>
    <name>VioceContralBt</name>
    <message>
        <location filename="../../../ZebPlayer/playback/viocecontralbt.ui"/>
        <source>VioceContralBt</source>
        <translation>VioceContralBt</translation>
    </message>
</context>
<context>
    <name>ZebTeletextView</name>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.ui"/>
        <source>ZebTeletextView</source>
        <translation>ZebTeletextView</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.ui"/>
        <source>text</source>
        <translation>text</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>home page</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>previos page</source>
        <translation>Vorherige Seite</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>last viewed page</source>
        <translation>Zuletzt angesehene Seite</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Subtitle</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
</context>
</TS>
