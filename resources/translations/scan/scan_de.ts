<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
</TS>
