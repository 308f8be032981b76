<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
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
        <translation>Aktivovat řazení kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>NO</source>
        <translation>NE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>YES</source>
        <translation>ANO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Original Channel List</source>
        <translation>Původní seznam kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Custom Channel List</source>
        <translation>Vlastní seznam kanálů</translation>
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
        <translation>Změnit seznam kanálů:</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>Žádné kanály
k dispozici</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../../ZebPlayer/lists/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>žádné informace</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Název vašeho seznamu kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Uložit seznam kanálů:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Uložit      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Váš seznam kanálů byl uložen jako:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>výchozí seznam kanálů</translation>
    </message>
</context>
</TS>
