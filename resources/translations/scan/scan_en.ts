<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>AutoSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto Channel Search</source>
        <translation>Auto Channel Search</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Check your antenna connection.</source>
        <translation>Check your antenna connection.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Note:This search will erase your current channel list.
Click Search to start.</source>
        <translation>Note:This search will erase your current channel list.
Click Search to start.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>DTV Channel:</source>
        <translation>DTV Channel:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>services found</source>
        <translation>services found</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Radio Channel:</source>
        <translation>Radio Channel:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Scan Again</source>
        <translation>Scan Again</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Stop auto channel Search...</source>
        <translation>Stop auto channel Search...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Processing auto channel Search...</source>
        <translation>Processing auto channel Search...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search complete.</source>
        <translation>Auto channel search complete.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search not complete.</source>
        <translation>Auto channel search not complete.</translation>
    </message>
</context>
<context>
    <name>InitialView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Welcome to Brivo Vidlet</source>
        <translation>Welcome to Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Enjoy all progammes in Full HD 
with your TV-Stick!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>The software is loading</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Before you can start, please perform a</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Channel search      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Require assistance?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Find additional information on our website</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>and in your</source>
        <translation>and in your</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>customer account</source>
        <translation>customer account</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>We hope you enjoy Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Get started      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Update      </source>
        <translation>Update      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Searching for channels at the moment...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Cancel      </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found:</source>
        <translation>
            <numerusform>%n channel has been found:</numerusform>
            <numerusform>%n channels have been found:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found!</source>
        <translation>
            <numerusform>%n channel has been found!</numerusform>
            <numerusform>%n channels have been found!</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Please enjoy Brivo Vidlet in Full HD.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Still not happy with the result?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Do you want to save this channel list?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Save channel list      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Oops, sorry no channel has been found!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Do you want to repeat the channel search later?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>You couldn&apos;t find any channels
during the last search?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Here some important information regarding your software:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Support page      </source>
        <translation>Support page      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>      Brivo Vidlet ID:</source>
        <translation>      Brivo Vidlet ID:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>/ Software version:</source>
        <translation>/ Software version:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Firmware version:</translation>
    </message>
</context>
<context>
    <name>ManualSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Manual Channel Search</source>
        <translation>Manual Channel Search</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Frequency</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Bandwidth</source>
        <translation>Bandwidth</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>SEARCHING</source>
        <translation>SEARCHING</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>DTV Channel:</source>
        <translation>DTV Channel:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Radio Channel:</source>
        <translation>Radio Channel:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Strength</source>
        <translation>Strength</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Quality </source>
        <translation>Quality </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source> %n services found</source>
        <translation>
            <numerusform> %n service found</numerusform>
            <numerusform> %n services found</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Enter a frequency from 470 to 862 MHz.</source>
        <translation>Enter a frequency from 470 to 862 MHz.</translation>
    </message>
</context>
<context>
    <name>SearchChannelView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Channel search</source>
        <translation>Channel search</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
</context>
</TS>
