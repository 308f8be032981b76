<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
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
        <translation>Activate Channel Sorting</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>YES</source>
        <translation>YES</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Original Channel List</source>
        <translation>Original Channel List</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/channelsortingview.cpp"/>
        <source>Custom Channel List</source>
        <translation>Custom Channel List</translation>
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
        <translation>Change channel list:</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>No Channels
Available</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../../ZebPlayer/lists/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>no information</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Name of you channel list</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Save channel list:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Save      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Your channel list has been saved as:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/lists/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>default channel list</translation>
    </message>
</context>
</TS>
