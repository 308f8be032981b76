<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>Layer</name>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>Layer</source>
        <translation>Layer</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Oops, no TV-Stick recognized!</source>
        <translation>Oops, no TV-Stick recognized!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Please connect your TV-Stick to a free USB-Port.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Oops, no internet connection recognized!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Please connect to the internet to check for new updates.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Sorry, currently no TV-Signal available.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>In order to view TV programmes again, you have the following options:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Check the connection and position</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>of your antenna and perform a</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>In case of a relocation</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Channel search      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Change channel list      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>We are currently loading another channel list...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Please be patient, while we are loading your channel list</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>It worked out!</source>
        <translation>It worked out!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>We are currently improving 
your TV experience!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>We are updating your player software. This process usually doesn't take long.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>The software update was successful. Please enjoy Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>The software update was successful. Please enjoy Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Unfortunately, it didn't work!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>The software update was unsuccessful. 
Please check your internet connection and try again.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Update      </source>
        <translation>Update      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Require assistance?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Find additional information on our website</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>and in your</source>
        <translation>and in your</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>customer account</source>
        <translation>customer account</translation>
    </message>
</context>
<context>
    <name>MenuListView</name>
    <message>
        <location filename="../../../ZebPlayer/window/menulistview.ui"/>
        <source>CiMenu</source>
        <translation>CiMenu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/menulistview.ui"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/menulistview.cpp"/>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <location filename="../../../ZebPlayer/window/messagebox.ui"/>
        <source>MessageBox</source>
        <translation>MessageBox</translation>
    </message>
</context>
<context>
    <name>UIMessageBox</name>
    <message>
        <location filename="../../../ZebPlayer/window/messagebox.cpp"/>
        <source>YES</source>
        <translation>YES</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/messagebox.cpp"/>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/messagebox.cpp"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ZebPlayer</name>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Please insert USB Stick!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Service Not Exist!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>No signal!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer_storedlists.cpp"/>
        <source>The channel list could not be saved. Please free some disk space: it is saved again when the program closes.</source>
        <translation>The channel list could not be saved. Please free some disk space: it is saved again when the program closes.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Device Not Ready!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>info Message</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maxmize</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ZebPlayerClass</name>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.ui"/>
        <source>ZebPlayer</source>
        <translation>ZebPlayer</translation>
    </message>
</context>
</TS>
