<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <translation>Zurück</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Beenden</translation>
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
        <translation>JA</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NEIN</translation>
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
        <translation>Warnung</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Bitte USB-Stick einstecken!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Dienst nicht vorhanden!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Kein Signal!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Gerät nicht bereit!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Info-Nachricht</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Schließen</translation>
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
