<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ChannelDetailedInfoView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>WATCH</source>
        <translation>ANSEHEN</translation>
    </message>
</context>
<context>
    <name>SearchView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>SEARCH</source>
        <translation>SUCHE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>What are you looking for?</source>
        <translation>Wonach suchen Sie?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>CHANNELS</source>
        <translation>SENDER</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>TV SHOWS</source>
        <translation>SENDUNGEN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Channel name, genre, tv show ...</source>
        <translation>Sendername, Genre, Sendung ...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Sorry! 0 result found for </source>
        <translation>Leider nichts gefunden für </translation>
    </message>
</context>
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
<context>
    <name>TvGuideView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>NOW</source>
        <translation>JETZT</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>PROGRAMS</source>
        <translation>PROGRAMME</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>TODAY</source>
        <translation>HEUTE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>TOMORROW</source>
        <translation>MORGEN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
</context>
</TS>
