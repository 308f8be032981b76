<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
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
        <translation>Jejda, TV stick nebyl rozpoznán!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Připojte prosím TV stick k volnému USB portu.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Jejda, nebylo rozpoznáno připojení k internetu!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Připojte se prosím k internetu, abychom mohli vyhledat nové aktualizace.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Je nám líto, momentálně není k dispozici žádný TV signál.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>Abyste mohli znovu sledovat televizi, máte tyto možnosti:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Zkontrolujte připojení a polohu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>své antény a proveďte</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>V případě stěhování</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhledání kanálů      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Změnit seznam kanálů      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>Právě načítáme jiný seznam kanálů...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Chvíli strpení, načítáme váš seznam kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>It worked out!</source>
        <translation>Povedlo se!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Váš seznam kanálů byl úspěšně načten. Užijte si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Váš seznam kanálů byl úspěšně načten. Užijte si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>Právě vylepšujeme 
váš televizní zážitek!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>Aktualizujeme software vašeho přehrávače. Obvykle to netrvá dlouho.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>Aktualizace softwaru proběhla úspěšně. Užijte si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>Aktualizace softwaru proběhla úspěšně. Užijte si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Bohužel se to nepovedlo!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>Aktualizace softwaru se nezdařila. 
Zkontrolujte prosím připojení k internetu a zkuste to znovu.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovat      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potřebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Další informace najdete na našem webu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>and in your</source>
        <translation>a ve svém</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>customer account</source>
        <translation>zákaznickém účtu</translation>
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
        <translation>Zpět</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Konec</translation>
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
        <translation>ANO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/messagebox.cpp"/>
        <source>NO</source>
        <translation>NE</translation>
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
        <translation>Upozornění</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Vložte prosím USB stick!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Služba neexistuje!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Žádný signál!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer_storedlists.cpp"/>
        <source>The channel list could not be saved. Please free some disk space: it is saved again when the program closes.</source>
        <translation>Seznam kanálů se nepodařilo uložit. Uvolněte prosím místo na disku: uloží se znovu při ukončení programu.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Zařízení není připraveno!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Informační zpráva</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimalizovat</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximalizovat</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normální</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Zavřít</translation>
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
