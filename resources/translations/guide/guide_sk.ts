<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
<context>
    <name>ChannelDetailedInfoView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>BACK</source>
        <translation>SPÄŤ</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/channeldetailedinfoview.cpp"/>
        <source>WATCH</source>
        <translation>SLEDOVAŤ</translation>
    </message>
</context>
<context>
    <name>SearchView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>SEARCH</source>
        <translation>HĽADANIE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Search</source>
        <translation>Hľadať</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>What are you looking for?</source>
        <translation>Čo hľadáte?</translation>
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
        <translation>Názov kanála, žáner, program ...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/searchview.cpp"/>
        <source>Sorry! 0 result found for </source>
        <translation>Ľutujeme, nič sa nenašlo pre </translation>
    </message>
</context>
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
<context>
    <name>TvGuideView</name>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>NOW</source>
        <translation>TERAZ</translation>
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
        <translation>ZAJTRA</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Monday</source>
        <translation>Pondelok</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Tuesday</source>
        <translation>Utorok</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Wednesday</source>
        <translation>Streda</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Thursday</source>
        <translation>Štvrtok</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Friday</source>
        <translation>Piatok</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Saturday</source>
        <translation>Sobota</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/guide/tvguideview.cpp"/>
        <source>Sunday</source>
        <translation>Nedeľa</translation>
    </message>
</context>
</TS>
