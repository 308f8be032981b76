<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>ChannelDetailedInfoView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>BACK</source>
        <translation>BACK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>WATCH</source>
        <translation>WATCH</translation>
    </message>
</context>
<context>
    <name>SearchView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>SEARCH</source>
        <translation>SEARCH</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>What are you looking for?</source>
        <translation>What are you looking for?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>CHANNELS</source>
        <translation>CHANNELS</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>TV SHOWS</source>
        <translation>TV SHOWS</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Channel name, genre, tv show ...</source>
        <translation>Channel name, genre, tv show ...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Sorry! 0 result found for </source>
        <translation>Sorry! 0 result found for </translation>
    </message>
</context>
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
