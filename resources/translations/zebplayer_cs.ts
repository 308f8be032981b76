<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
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
        <translation>Zpět</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Konec</translation>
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
        <translation>ANO</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NE</translation>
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
        <translation>Upozornění</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Vložte prosím USB stick!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Služba neexistuje!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Žádný signál!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Zařízení není připraveno!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Informační zpráva</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimalizovat</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximalizovat</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normální</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Zavřít</translation>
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
