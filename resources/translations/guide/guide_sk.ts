<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
<context>
    <name>TvGuideScheduleListItem</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideschedulelistitem.cpp"/>
        <source>NOW</source>
        <translation>TERAZ</translation>
    </message>
</context>
<context>
    <name>TvGuideScheduleTimeSlotView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>NOW</source>
        <translation>TERAZ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>No data</source>
        <translation>Žiadne údaje</translation>
    </message>
</context>
</TS>
