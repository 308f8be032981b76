<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TvGuideScheduleListItem</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideschedulelistitem.cpp"/>
        <source>NOW</source>
        <translation>JETZT</translation>
    </message>
</context>
<context>
    <name>TvGuideScheduleTimeSlotView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>NOW</source>
        <translation>JETZT</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>No data</source>
        <translation>Keine Daten</translation>
    </message>
</context>
</TS>
