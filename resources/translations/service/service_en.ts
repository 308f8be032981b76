<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>EnqInputMessageBox</name>
    <message>
        <location filename="../../../ZebPlayer/service/enqinputmessagebox.ui"/>
        <source>EnqInputMessageBox</source>
        <translation>EnqInputMessageBox</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/enqinputmessagebox.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/service/enqinputmessagebox.cpp"/>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
</context>
</TS>
