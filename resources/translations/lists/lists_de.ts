<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ChannelSortingView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.ui"/>
        <source>ChannelSortingView</source>
        <translation>ChannelSortingView</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Activate Channel Sorting</source>
        <translation>Senderreihenfolge aktivieren</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>NO</source>
        <translation>NEIN</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>YES</source>
        <translation>JA</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Original Channel List</source>
        <translation>Originale Senderliste</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Custom Channel List</source>
        <translation>Eigene Senderliste</translation>
    </message>
</context>
<context>
    <name>LoadChannelListView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/loadchannellistview.ui"/>
        <source>LoadChannelListView</source>
        <translation>LoadChannelListView</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/loadchannellistview.cpp"/>
        <source>Change channel list:</source>
        <translation>Senderliste wechseln:</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>Keine Sender
verfügbar</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../../ZebPlayer/lists/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>keine Informationen</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Name Ihrer Senderliste</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Senderliste speichern:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Speichern      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Ihre Senderliste wurde gespeichert als:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>Standard-Senderliste</translation>
    </message>
</context>
</TS>
