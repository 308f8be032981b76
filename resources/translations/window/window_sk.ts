<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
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
        <translation>Ups, TV stick nebol rozpoznaný!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Pripojte, prosím, TV stick k voľnému USB portu.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Ups, pripojenie na internet nebolo rozpoznané!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Pripojte sa, prosím, na internet, aby sme mohli vyhľadať nové aktualizácie.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Je nám ľúto, momentálne nie je k dispozícii žiadny TV signál.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>Aby ste mohli znova sledovať televíziu, máte tieto možnosti:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Skontrolujte pripojenie a polohu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>svojej antény a vykonajte</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>V prípade sťahovania</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhľadanie kanálov      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Zmeniť zoznam kanálov      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>Práve načítavame iný zoznam kanálov...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Chvíľu strpenia, načítavame váš zoznam kanálov</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>It worked out!</source>
        <translation>Podarilo sa!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Váš zoznam kanálov bol úspešne načítaný. Užite si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Váš zoznam kanálov bol úspešne načítaný. Užite si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>Práve vylepšujeme 
váš televízny zážitok!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>Aktualizujeme softvér vášho prehrávača. Zvyčajne to netrvá dlho.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>Aktualizácia softvéru prebehla úspešne. Užite si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>Aktualizácia softvéru prebehla úspešne. Užite si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Žiaľ, nepodarilo sa!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>Aktualizácia softvéru sa nepodarila. 
Skontrolujte, prosím, pripojenie na internet a skúste to znova.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovať      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potrebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Ďalšie informácie nájdete na našom webe</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>and in your</source>
        <translation>a vo svojom</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/layer.cpp"/>
        <source>customer account</source>
        <translation>zákazníckom účte</translation>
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
        <translation>Späť</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Koniec</translation>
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
        <translation>ÁNO</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/messagebox.cpp"/>
        <source>NO</source>
        <translation>NIE</translation>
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
        <translation>Upozornenie</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Vložte, prosím, USB stick!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Služba neexistuje!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Žiadny signál!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Zariadenie nie je pripravené!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Informačná správa</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimalizovať</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximalizovať</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normálne</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/window/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Zavrieť</translation>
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
