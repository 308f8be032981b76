<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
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
        <translation>       CHANNELS</translation>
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
        <translation>Sorry, currently no TV-Signal available.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Require assistance?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Find additional information on our website</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>and in your</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>customer account</translation>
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
        <translation>Exit</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>home page</source>
        <translation>Home page</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>previos page</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>next page</source>
        <translation>Next page</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>last viewed page</source>
        <translation>Last viewed page</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Full Screen</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Subtitle</source>
        <translation>Subtitle</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/playback/zebteletextview.cpp"/>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
</context>
</TS>
