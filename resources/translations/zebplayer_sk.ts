<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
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
        <translation>Späť</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Koniec</translation>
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
        <translation>ÁNO</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NIE</translation>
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
        <translation>Upozornenie</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Vložte, prosím, USB kľúč!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Služba neexistuje!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Žiadny signál!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Zariadenie nie je pripravené!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Informačná správa</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimalizovať</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximalizovať</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normálne</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Zavrieť</translation>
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
