<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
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
        <translation>Aktivovať radenie kanálov</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>NO</source>
        <translation>NIE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>YES</source>
        <translation>ÁNO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Original Channel List</source>
        <translation>Pôvodný zoznam kanálov</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Custom Channel List</source>
        <translation>Vlastný zoznam kanálov</translation>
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
        <translation>Zmeniť zoznam kanálov:</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>Žiadne kanály
k dispozícii</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../../ZebPlayer/lists/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>žiadne informácie</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Názov vášho zoznamu kanálov</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Uložiť zoznam kanálov:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Uložiť      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Váš zoznam kanálov bol uložený ako:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>predvolený zoznam kanálov</translation>
    </message>
</context>
</TS>
