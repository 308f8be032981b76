<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>MenuListView</name>
    <message>
        <location filename="../../ZebPlayer/menulistview.ui"/>
        <source>CiMenu</source>
        <translation>CiMenu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.ui"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <location filename="../../ZebPlayer/messagebox.ui"/>
        <source>MessageBox</source>
        <translation>MessageBox</translation>
    </message>
</context>
<context>
    <name>UIMessageBox</name>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>YES</source>
        <translation>YES</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ZebPlayer</name>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Please insert USB Stick!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Service Not Exist!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>No signal!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Device Not Ready!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>info Message</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maxmize</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ZebPlayerClass</name>
    <message>
        <location filename="../../ZebPlayer/zebplayer.ui"/>
        <source>ZebPlayer</source>
        <translation>ZebPlayer</translation>
    </message>
</context>
</TS>
