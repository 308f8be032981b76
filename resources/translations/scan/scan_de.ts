<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AutoSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto Channel Search</source>
        <translation>Automatischer Sendersuchlauf</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Check your antenna connection.</source>
        <translation>Prüfen Sie Ihren Antennenanschluss.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Note:This search will erase your current channel list.
Click Search to start.</source>
        <translation>Hinweis: Dieser Suchlauf löscht Ihre aktuelle Senderliste.
Klicken Sie auf Suchen, um zu beginnen.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>DTV Channel:</source>
        <translation>TV-Sender:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>services found</source>
        <translation>Sender gefunden</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Radio Channel:</source>
        <translation>Radiosender:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Scan Again</source>
        <translation>Erneut suchen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Stop auto channel Search...</source>
        <translation>Automatischen Sendersuchlauf beenden...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Processing auto channel Search...</source>
        <translation>Automatischer Sendersuchlauf läuft...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search complete.</source>
        <translation>Automatischer Sendersuchlauf abgeschlossen.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search not complete.</source>
        <translation>Automatischer Sendersuchlauf nicht abgeschlossen.</translation>
    </message>
</context>
<context>
    <name>InitialView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Welcome to Brivo Vidlet</source>
        <translation>Willkommen bei Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Genießen Sie alle Programme in Full HD 
mit Ihrem TV-Stick!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>Die Software wird geladen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Bevor Sie beginnen können, führen Sie bitte einen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Sendersuchlauf      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Benötigen Sie Hilfe?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Weitere Informationen finden Sie auf unserer Website</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>and in your</source>
        <translation>und in Ihrem</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>customer account</source>
        <translation>Kundenkonto</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>Wir wünschen Ihnen viel Freude mit Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Los geht&apos;s      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>Wir möchten Ihr Erlebnis verbessern, daher 
haben wir die Treiber Ihres TV-Sticks optimiert. 
Bevor Sie mit dem Sendersuchlauf beginnen, bitten wir Sie um ein</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Update      </source>
        <translation>Aktualisieren      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>Wir möchten Ihr Erlebnis verbessern, daher 
haben wir die Player-Software aktualisiert. 
Bevor Sie mit dem Sendersuchlauf beginnen, bitten wir Sie um ein</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Es wird gerade nach Sendern gesucht...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Abbrechen      </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found:</source>
        <translation>
            <numerusform>%n Sender wurde gefunden:</numerusform>
            <numerusform>%n Sender wurden gefunden:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found!</source>
        <translation>
            <numerusform>%n Sender wurde gefunden!</numerusform>
            <numerusform>%n Sender wurden gefunden!</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Genießen Sie Brivo Vidlet in Full HD.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Noch nicht zufrieden mit dem Ergebnis?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Möchten Sie diese Senderliste speichern?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Senderliste speichern      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Hoppla, leider wurde kein Sender gefunden!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Leider wurde beim Sendersuchlauf kein Sender gefunden. 
Bitte prüfen Sie den Anschluss und die Position Ihrer Antenne, bevor Sie den Suchlauf erneut starten...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Möchten Sie den Sendersuchlauf später wiederholen?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>Sie konnten beim letzten Suchlauf
keine Sender finden?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Hier einige wichtige Informationen zu Ihrer Software:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>Auf unserer Website finden Sie ausführliche Informationen, damit Sie Brivo Vidlet
so schnell wie möglich genießen können. Bitte wiederholen Sie danach den Sendersuchlauf.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Support page      </source>
        <translation>Support-Seite      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>      Brivo Vidlet ID:</source>
        <translation>      Brivo Vidlet-ID:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>/ Software version:</source>
        <translation>/ Softwareversion:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Firmware-Version:</translation>
    </message>
</context>
<context>
    <name>ManualSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Manual Channel Search</source>
        <translation>Manueller Sendersuchlauf</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Bandwidth</source>
        <translation>Bandbreite</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>SEARCHING</source>
        <translation>SUCHE LÄUFT</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>DTV Channel:</source>
        <translation>TV-Sender:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Radio Channel:</source>
        <translation>Radiosender:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Strength</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Quality </source>
        <translation>Qualität </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source> %n services found</source>
        <translation>
            <numerusform> %n Sender gefunden</numerusform>
            <numerusform> %n Sender gefunden</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Enter a frequency from 470 to 862 MHz.</source>
        <translation>Geben Sie eine Frequenz von 470 bis 862 MHz ein.</translation>
    </message>
</context>
<context>
    <name>SearchChannelView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Channel search</source>
        <translation>Sendersuchlauf</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
</context>
</TS>
