<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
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
        <translation>       KANÁLY</translation>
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
        <translation>Je nám líto, momentálně není k dispozici žádný TV signál.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Zkontrolujte prosím spojení mezi TV stickem a anténou. 
Můžete také zkusit změnit polohu antény, 
abyste mohli tento program znovu sledovat.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potřebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Další informace najdete na našem webu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>a ve svém</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>zákaznickém účtu</translation>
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
        <translation>Konec</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Zoom</source>
        <translation>Zvětšení</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>home page</source>
        <translation>Úvodní stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>previos page</source>
        <translation>Předchozí stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>next page</source>
        <translation>Další stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>last viewed page</source>
        <translation>Naposledy zobrazená stránka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Full Screen</source>
        <translation>Celá obrazovka</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Subtitle</source>
        <translation>Titulky</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Transparent</source>
        <translation>Průhledně</translation>
    </message>
</context>
</TS>
