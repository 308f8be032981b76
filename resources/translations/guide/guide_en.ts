<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>TvGuideScheduleListItem</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideschedulelistitem.cpp"/>
        <source>NOW</source>
        <translation>NOW</translation>
    </message>
</context>
<context>
    <name>TvGuideScheduleTimeSlotView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>NOW</source>
        <translation>NOW</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguidescheduletimeslotview.cpp"/>
        <source>No data</source>
        <translation>No data</translation>
    </message>
</context>
</TS>
