<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>ChannelDetailedInfoView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>BACK</source>
        <translation>ZPĚT</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>WATCH</source>
        <translation>SLEDOVAT</translation>
    </message>
</context>
<context>
    <name>SearchView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>SEARCH</source>
        <translation>HLEDÁNÍ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Search</source>
        <translation>Hledat</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>What are you looking for?</source>
        <translation>Co hledáte?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>CHANNELS</source>
        <translation>KANÁLY</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>TV SHOWS</source>
        <translation>PROGRAMY</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Channel name, genre, tv show ...</source>
        <translation>Název kanálu, žánr, program ...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Sorry! 0 result found for </source>
        <translation>Je nám líto, nic nebylo nalezeno pro </translation>
    </message>
</context>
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
<context>
    <name>TvGuideView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>NOW</source>
        <translation>NYNÍ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>PROGRAMS</source>
        <translation>PROGRAMY</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>TODAY</source>
        <translation>DNES</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>TOMORROW</source>
        <translation>ZÍTRA</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Monday</source>
        <translation>Pondělí</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Tuesday</source>
        <translation>Úterý</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Wednesday</source>
        <translation>Středa</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Thursday</source>
        <translation>Čtvrtek</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Friday</source>
        <translation>Pátek</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Saturday</source>
        <translation>Sobota</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Sunday</source>
        <translation>Neděle</translation>
    </message>
</context>
</TS>
