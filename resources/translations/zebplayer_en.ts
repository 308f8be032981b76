<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>ChannelsBt</name>
    <message>
        <location filename="../../ZebPlayer/channelsbt.ui"/>
        <source>ChannelsBt</source>
        <translation>ChannelsBt</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/channelsbt.cpp"/>
        <source>       CHANNELS</source>
        <translation>       CHANNELS</translation>
    </message>
</context>
<context>
    <name>InitialView</name>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Welcome to Brivo Vidlet</source>
        <translation>Welcome to Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Enjoy all progammes in Full HD 
with your TV-Stick!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>The software is loading</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Before you can start, please perform a</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Channel search      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Require assistance?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Find additional information on our website</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>and in your</source>
        <translation>and in your</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>customer account</source>
        <translation>customer account</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>We hope you enjoy Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Get started      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Update      </source>
        <translation>Update      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Searching for channels at the moment...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Cancel      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found:</source>
        <translation>%1 channels have been found:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found!</source>
        <translation>%1 channels have been found!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Please enjoy Brivo Vidlet in Full HD.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Still not happy with the result?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Do you want to save this channel list?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Save channel list      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Oops, sorry no channel has been found!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Do you want to repeat the channel search later?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>You couldn&apos;t find any channels
during the last search?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Here some important information regarding your software:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Support page      </source>
        <translation>Support page      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>      Brivo Vidlet ID:</source>
        <translation>      Brivo Vidlet ID:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>/ Software version:</source>
        <translation>/ Software version:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Firmware version:</translation>
    </message>
</context>
<context>
    <name>Layer</name>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>Layer</source>
        <translation>Layer</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Oops, no TV-Stick recognized!</source>
        <translation>Oops, no TV-Stick recognized!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Please connect your TV-Stick to a free USB-Port.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Oops, no internet connection recognized!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Please connect to the internet to check for new updates.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Sorry, currently no TV-Signal available.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>In order to view TV programmes again, you have the following options:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Check the connection and position</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>of your antenna and perform a</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>In case of a relocation</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Channel search      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Change channel list      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>We are currently loading another channel list...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Please be patient, while we are loading your channel list</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>It worked out!</source>
        <translation>It worked out!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>We are currently improving 
your TV experience!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>We are updating your player software. This process usually doesn't take long.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>The software update was successful. Please enjoy Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>The software update was successful. Please enjoy Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Unfortunately, it didn't work!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>The software update was unsuccessful. 
Please check your internet connection and try again.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Update      </source>
        <translation>Update      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Require assistance?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Find additional information on our website</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>and in your</source>
        <translation>and in your</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>customer account</source>
        <translation>customer account</translation>
    </message>
</context>
<context>
    <name>LoadChannelListView</name>
    <message>
        <location filename="../../ZebPlayer/loadchannellistview.ui"/>
        <source>LoadChannelListView</source>
        <translation>LoadChannelListView</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/loadchannellistview.cpp"/>
        <source>Change channel list:</source>
        <translation>Change channel list:</translation>
    </message>
</context>
<context>
    <name>MenuListView</name>
    <message>
        <location filename="../../ZebPlayer/menulistview.ui"/>
        <source>CiMenu</source>
        <translation>CiMenu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.ui"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <location filename="../../ZebPlayer/messagebox.ui"/>
        <source>MessageBox</source>
        <translation>MessageBox</translation>
    </message>
</context>
<context>
    <name>NoSignalLayer</name>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.ui"/>
        <source>NoSignalLayer</source>
        <translation>NoSignalLayer</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Sorry, currently no TV-Signal available.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Require assistance?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Find additional information on our website</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>and in your</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>customer account</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../ZebPlayer/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>No Channels
Available</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../ZebPlayer/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>no information</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Name of you channel list</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Save channel list:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Save      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Your channel list has been saved as:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>default channel list</translation>
    </message>
</context>
<context>
    <name>UIMessageBox</name>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>YES</source>
        <translation>YES</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>VioceContralBt</name>
    <message>
        <location filename="../../ZebPlayer/viocecontralbt.ui"/>
        <source>VioceContralBt</source>
        <translation>VioceContralBt</translation>
    </message>
</context>
<context>
    <name>ZebPlayer</name>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Please insert USB Stick!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Service Not Exist!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>No signal!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Device Not Ready!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>info Message</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maxmize</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ZebPlayerClass</name>
    <message>
        <location filename="../../ZebPlayer/zebplayer.ui"/>
        <source>ZebPlayer</source>
        <translation>ZebPlayer</translation>
    </message>
</context>
</TS>
