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
<context>
    <name>TvGuideView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>NOW</source>
        <translation>NOW</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>PROGRAMS</source>
        <translation>PROGRAMS</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>TODAY</source>
        <translation>TODAY</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>TOMORROW</source>
        <translation>TOMORROW</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Monday</source>
        <translation>Monday</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Tuesday</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Wednesday</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Thursday</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Friday</source>
        <translation>Friday</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Saturday</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Sunday</source>
        <translation>Sunday</translation>
    </message>
</context>
</TS>
