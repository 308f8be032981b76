<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <translation>       SENDER</translation>
    </message>
</context>
<context>
    <name>InitialView</name>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Welcome to Brivo Vidlet</source>
        <translation>Willkommen bei Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Genießen Sie alle Programme in Full HD 
mit Ihrem TV-Stick!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>Die Software wird geladen</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Bevor Sie beginnen können, führen Sie bitte einen</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Sendersuchlauf      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Benötigen Sie Hilfe?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Weitere Informationen finden Sie auf unserer Webseite</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>and in your</source>
        <translation>und in Ihrem</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>customer account</source>
        <translation>Kundenkonto</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>Wir wünschen Ihnen viel Freude mit Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Los geht&apos;s      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>Wir möchten Ihr Erlebnis verbessern, daher 
haben wir die Treiber Ihres TV-Sticks optimiert. 
Bevor Sie mit dem Sendersuchlauf beginnen, bitten wir Sie um ein</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Update      </source>
        <translation>Aktualisieren      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>Wir möchten Ihr Erlebnis verbessern, daher 
haben wir die Player-Software aktualisiert. 
Bevor Sie mit dem Sendersuchlauf beginnen, bitten wir Sie um ein</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Es wird gerade nach Sendern gesucht...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Abbrechen      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found:</source>
        <translation>%1 Sender wurden gefunden:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found!</source>
        <translation>%1 Sender wurden gefunden!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Genießen Sie Brivo Vidlet in Full HD.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Noch nicht zufrieden mit dem Ergebnis?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Möchten Sie diese Senderliste speichern?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Senderliste speichern      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Hoppla, leider wurde kein Sender gefunden!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Leider wurde beim Sendersuchlauf kein Sender gefunden. 
Bitte prüfen Sie den Anschluss und die Position Ihrer Antenne, bevor Sie den Suchlauf erneut starten...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Möchten Sie den Sendersuchlauf später wiederholen?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>Sie konnten beim letzten Suchlauf
keine Sender finden?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Hier einige wichtige Informationen zu Ihrer Software:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>Auf unserer Webseite finden Sie ausführliche Informationen, damit Sie Brivo Vidlet
so schnell wie möglich genießen können. Bitte wiederholen Sie danach den Sendersuchlauf.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Support page      </source>
        <translation>Support-Seite      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>      Brivo Vidlet ID:</source>
        <translation>      Brivo Vidlet-ID:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>/ Software version:</source>
        <translation>/ Softwareversion:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Firmware-Version:</translation>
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
        <translation>Hoppla, kein TV-Stick erkannt!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Bitte verbinden Sie Ihren TV-Stick mit einem freien USB-Anschluss.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Hoppla, keine Internetverbindung erkannt!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Bitte verbinden Sie sich mit dem Internet, um nach neuen Updates zu suchen.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Leider ist zurzeit kein TV-Signal verfügbar.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>Um wieder fernzusehen, haben Sie folgende Möglichkeiten:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Prüfen Sie den Anschluss und die Position</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>Ihrer Antenne und führen Sie einen</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>Im Falle eines Umzugs</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Sendersuche      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Senderliste wechseln      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>Wir laden gerade eine andere Senderliste...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Bitte haben Sie etwas Geduld, während wir Ihre Senderliste laden</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>It worked out!</source>
        <translation>Es hat geklappt!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Ihre Senderliste wurde erfolgreich geladen. Viel Spaß mit Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Ihre Senderliste wurde erfolgreich geladen. Viel Spaß mit Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>Wir verbessern gerade 
Ihr TV-Erlebnis!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>Wir aktualisieren Ihre Player-Software. Das dauert normalerweise nicht lange.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>Das Software-Update war erfolgreich. Viel Spaß mit Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>Das Software-Update war erfolgreich. Viel Spaß mit Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Leider hat es nicht geklappt!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>Das Software-Update war nicht erfolgreich. 
Bitte prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Update      </source>
        <translation>Aktualisieren      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Benötigen Sie Hilfe?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Weitere Informationen finden Sie auf unserer Website</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>and in your</source>
        <translation>und in Ihrem</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>customer account</source>
        <translation>Kundenkonto</translation>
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
        <translation>Senderliste wechseln:</translation>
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
        <translation>Zurück</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Beenden</translation>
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
        <translation>Leider ist zurzeit kein TV-Signal verfügbar.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Bitte prüfen Sie die Verbindung zwischen Ihrem TV-Stick und der Antenne. 
Außerdem können Sie die Position der Antenne verändern, 
um dieses Programm wieder zu sehen.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Benötigen Sie Hilfe?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Weitere Informationen finden Sie auf unserer Website</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>und in Ihrem</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>Kundenkonto</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../ZebPlayer/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>Keine Sender
verfügbar</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../ZebPlayer/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>keine Informationen</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Name Ihrer Senderliste</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Senderliste speichern:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Speichern      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Ihre Senderliste wurde gespeichert als:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>Standard-Senderliste</translation>
    </message>
</context>
<context>
    <name>UIMessageBox</name>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>YES</source>
        <translation>JA</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NEIN</translation>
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
        <translation>Warnung</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Bitte USB-Stick einstecken!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Dienst nicht vorhanden!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Kein Signal!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Gerät nicht bereit!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Info-Nachricht</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Schließen</translation>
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
