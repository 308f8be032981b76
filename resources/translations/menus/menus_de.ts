<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <translation>Vollbild</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>TransParent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/menus/teletextsetting.cpp"/>
        <source>Subtitle</source>
        <translation>Untertitel</translation>
    </message>
</context>
</TS>
