<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <translation>Hoppla, kein TV-Stick erkannt!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Bitte verbinden Sie Ihren TV-Stick mit einem freien USB-Anschluss.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Hoppla, keine Internetverbindung erkannt!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Bitte verbinden Sie sich mit dem Internet, um nach neuen Updates zu suchen.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Leider ist zurzeit kein TV-Signal verfügbar.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>Um wieder fernzusehen, haben Sie folgende Möglichkeiten:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Prüfen Sie den Anschluss und die Position</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>Ihrer Antenne und führen Sie einen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>Im Falle eines Umzugs</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Sendersuchlauf      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Senderliste wechseln      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>Wir laden gerade eine andere Senderliste...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Bitte haben Sie etwas Geduld, während wir Ihre Senderliste laden</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>It worked out!</source>
        <translation>Es hat geklappt!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Ihre Senderliste wurde erfolgreich geladen. Viel Spaß mit Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Ihre Senderliste wurde erfolgreich geladen. Viel Spaß mit Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>Wir verbessern gerade 
Ihr TV-Erlebnis!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>Wir aktualisieren Ihre Player-Software. Das dauert normalerweise nicht lange.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>Das Software-Update war erfolgreich. Viel Spaß mit Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>Das Software-Update war erfolgreich. Viel Spaß mit Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Leider hat es nicht geklappt!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>Das Software-Update war nicht erfolgreich. 
Bitte prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Update      </source>
        <translation>Aktualisieren      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Benötigen Sie Hilfe?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Weitere Informationen finden Sie auf unserer Website</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>and in your</source>
        <translation>und in Ihrem</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>customer account</source>
        <translation>Kundenkonto</translation>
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
        <translation>Zurück</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Beenden</translation>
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
        <translation>JA</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/messagebox.cpp"/>
        <source>NO</source>
        <translation>NEIN</translation>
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
        <translation>Warnung</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Bitte USB-Stick einstecken!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Dienst nicht vorhanden!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Kein Signal!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Gerät nicht bereit!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Info-Nachricht</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Schließen</translation>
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
