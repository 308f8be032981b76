<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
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
        <translation>       KANÁLY</translation>
    </message>
</context>
<context>
    <name>InitialView</name>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Welcome to Brivo Vidlet</source>
        <translation>Vitajte v Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Užite si všetky programy vo Full HD 
s vaším TV-Stickom!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>Softvér sa načítava</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Skôr než začnete, vykonajte prosím</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhľadanie kanálov      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Potrebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Ďalšie informácie nájdete na našom webe</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>and in your</source>
        <translation>a vo vašom</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>customer account</source>
        <translation>zákazníckom účte</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>Prajeme vám veľa radosti s Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Začať      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšiť váš zážitok, preto 
sme optimalizovali ovládače vášho TV-Sticku. 
Skôr než začnete s vyhľadaním kanálov, žiadame vás o</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovať      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšiť váš zážitok, preto 
sme aktualizovali softvér prehrávača. 
Skôr než začnete s vyhľadaním kanálov, žiadame vás o</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Práve prebieha vyhľadávanie kanálov...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Zrušiť      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found:</source>
        <translation>Počet nájdených kanálov: %1</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found!</source>
        <translation>Bolo nájdených %1 kanálov!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Užite si Brivo Vidlet vo Full HD.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Stále nie ste s výsledkom spokojní?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Chcete tento zoznam kanálov uložiť?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Uložiť zoznam kanálov      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Ups, bohužiaľ sa nenašiel žiadny kanál!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Pri vyhľadávaní kanálov sa bohužiaľ nenašiel žiadny kanál. 
Pred opätovným spustením skontrolujte pripojenie a polohu antény...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Chcete vyhľadanie kanálov zopakovať neskôr?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>Pri poslednom vyhľadávaní ste
nenašli žiadne kanály?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Tu sú dôležité informácie o vašom softvéri:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>Na našom webe nájdete podrobné informácie, aby ste si Brivo Vidlet
mohli čo najskôr užívať. Po prečítaní webu prosím vyhľadanie kanálov zopakujte.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Support page      </source>
        <translation>Stránka podpory      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>      Brivo Vidlet ID:</source>
        <translation>      ID Brivo Vidlet:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>/ Software version:</source>
        <translation>/ Verzia softvéru:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Verzia firmvéru:</translation>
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
        <translation>Ups, TV stick nebol rozpoznaný!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Pripojte, prosím, TV stick k voľnému USB portu.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Ups, pripojenie na internet nebolo rozpoznané!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Pripojte sa, prosím, na internet, aby sme mohli vyhľadať nové aktualizácie.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Je nám ľúto, momentálne nie je k dispozícii žiadny TV signál.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>Aby ste mohli znova sledovať televíziu, máte tieto možnosti:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Skontrolujte pripojenie a polohu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>svojej antény a vykonajte</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>V prípade sťahovania</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhľadanie kanálov      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Zmeniť zoznam kanálov      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>Práve načítavame iný zoznam kanálov...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Chvíľu strpenia, načítavame váš zoznam kanálov</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>It worked out!</source>
        <translation>Podarilo sa!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Váš zoznam kanálov bol úspešne načítaný. Užite si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Váš zoznam kanálov bol úspešne načítaný. Užite si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>Práve vylepšujeme 
váš televízny zážitok!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>Aktualizujeme softvér vášho prehrávača. Zvyčajne to netrvá dlho.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>Aktualizácia softvéru prebehla úspešne. Užite si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>Aktualizácia softvéru prebehla úspešne. Užite si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Žiaľ, nepodarilo sa!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>Aktualizácia softvéru sa nepodarila. 
Skontrolujte, prosím, pripojenie na internet a skúste to znova.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovať      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potrebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Ďalšie informácie nájdete na našom webe</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>and in your</source>
        <translation>a vo svojom</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>customer account</source>
        <translation>zákazníckom účte</translation>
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
        <translation>Zmeniť zoznam kanálov:</translation>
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
        <translation>Späť</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Koniec</translation>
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
        <translation>Je nám ľúto, momentálne nie je k dispozícii žiadny TV signál.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Skontrolujte, prosím, spojenie medzi TV stickom a anténou. 
Môžete tiež skúsiť zmeniť polohu antény, 
aby ste mohli tento program znova sledovať.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potrebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Ďalšie informácie nájdete na našom webe</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>a vo svojom</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>zákazníckom účte</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../ZebPlayer/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>Žiadne kanály
k dispozícii</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../ZebPlayer/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>žiadne informácie</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Názov vášho zoznamu kanálov</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Uložiť zoznam kanálov:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Uložiť      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Váš zoznam kanálov bol uložený ako:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>predvolený zoznam kanálov</translation>
    </message>
</context>
<context>
    <name>UIMessageBox</name>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>YES</source>
        <translation>ÁNO</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NIE</translation>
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
        <translation>Upozornenie</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Vložte, prosím, USB kľúč!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Služba neexistuje!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Žiadny signál!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Zariadenie nie je pripravené!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Informačná správa</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimalizovať</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximalizovať</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normálne</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Zavrieť</translation>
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
