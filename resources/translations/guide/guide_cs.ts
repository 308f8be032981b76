<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>TvGuideScheduleListItem</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideschedulelistitem.cpp"/>
        <source>NOW</source>
        <translation>NYNÍ</translation>
    </message>
</context>
<context>
    <name>TvGuideScheduleTimeSlotView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>NOW</source>
        <translation>NYNÍ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>No data</source>
        <translation>Žádná data</translation>
    </message>
</context>
</TS>
