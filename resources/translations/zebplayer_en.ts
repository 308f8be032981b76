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
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../ZebPlayer/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>No Channels
Available</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../ZebPlayer/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>no information</translation>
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
</TS>
