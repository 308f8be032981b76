<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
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
        <translation>Vítejte v Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Užijte si všechny programy ve Full HD 
s vaším TV-Stickem!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>Software se načítá</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Než začnete, proveďte prosím</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhledání kanálů      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Potřebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Další informace najdete na našem webu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>and in your</source>
        <translation>a ve vašem</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>customer account</source>
        <translation>zákaznickém účtu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>Přejeme vám mnoho radosti s Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Začít      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšit váš zážitek, proto 
jsme optimalizovali ovladače vašeho TV-Sticku. 
Než začnete s vyhledáním kanálů, žádáme vás o</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovat      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšit váš zážitek, proto 
jsme aktualizovali software přehrávače. 
Než začnete s vyhledáním kanálů, žádáme vás o</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Právě probíhá vyhledávání kanálů...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Zrušit      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found:</source>
        <translation>Bylo nalezeno kanálů: %1</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>%1 channels have been found!</source>
        <translation>Bylo nalezeno %1 kanálů!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Užijte si Brivo Vidlet ve Full HD.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Stále nejste s výsledkem spokojeni?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Chcete tento seznam kanálů uložit?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Uložit seznam kanálů      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Jejda, bohužel nebyl nalezen žádný kanál!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Při vyhledávání kanálů bohužel nebyl nalezen žádný kanál. 
Před opětovným spuštěním zkontrolujte připojení a polohu antény...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Chcete vyhledání kanálů zopakovat později?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>Při posledním vyhledávání jste
nenašli žádné kanály?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Zde jsou důležité informace o vašem softwaru:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>Na našem webu najdete podrobné informace, abyste si Brivo Vidlet
mohli co nejdříve užívat. Po prostudování webu prosím vyhledání kanálů zopakujte.</translation>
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
        <translation>/ Verze softwaru:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Verze firmwaru:</translation>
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
        <translation>Jejda, TV stick nebyl rozpoznán!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect your TV-Stick to a free USB-Port.</source>
        <translation>Připojte prosím TV stick k volnému USB portu.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Oops, no internet connection recognized!</source>
        <translation>Jejda, nebylo rozpoznáno připojení k internetu!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please connect to the internet to check for new updates.</source>
        <translation>Připojte se prosím k internetu, abychom mohli vyhledat nové aktualizace.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Sorry, currently no TV-Signal available.</source>
        <translation>Je nám líto, momentálně není k dispozici žádný TV signál.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In order to view TV programmes again, you have the following options:</source>
        <translation>Abyste mohli znovu sledovat televizi, máte tyto možnosti:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Check the connection and position</source>
        <translation>Zkontrolujte připojení a polohu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>of your antenna and perform a</source>
        <translation>své antény a proveďte</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>In case of a relocation</source>
        <translation>V případě stěhování</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhledání kanálů      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Change channel list      </source>
        <translation>Změnit seznam kanálů      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently loading another channel list...</source>
        <translation>Právě načítáme jiný seznam kanálů...</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Please be patient, while we are loading your channel list</source>
        <translation>Chvíli strpení, načítáme váš seznam kanálů</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>It worked out!</source>
        <translation>Povedlo se!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player.</source>
        <translation>Váš seznam kanálů byl úspěšně načten. Užijte si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>Your channel list has been loaded successfully. Please enjoy Brivo Vidlet.</source>
        <translation>Váš seznam kanálů byl úspěšně načten. Užijte si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are currently improving 
your TV experience!</source>
        <translation>Právě vylepšujeme 
váš televizní zážitek!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>We are updating your player software. This process usually doesn't take long.</source>
        <translation>Aktualizujeme software vašeho přehrávače. Obvykle to netrvá dlouho.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet Player.</source>
        <translation>Aktualizace softwaru proběhla úspěšně. Užijte si Brivo Vidlet Player.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.ui"/>
        <source>The software update was successful. Please enjoy Brivo Vidlet.</source>
        <translation>Aktualizace softwaru proběhla úspěšně. Užijte si Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Unfortunately, it didn't work!</source>
        <translation>Bohužel se to nepovedlo!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>The software update was unsuccessful. 
Please check your internet connection and try again.</source>
        <translation>Aktualizace softwaru se nezdařila. 
Zkontrolujte prosím připojení k internetu a zkuste to znovu.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovat      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potřebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Další informace najdete na našem webu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>and in your</source>
        <translation>a ve svém</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/layer.cpp"/>
        <source>customer account</source>
        <translation>zákaznickém účtu</translation>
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
        <translation>Změnit seznam kanálů:</translation>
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
        <translation>Zpět</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/menulistview.cpp"/>
        <source>Exit</source>
        <translation>Konec</translation>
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
        <translation>Je nám líto, momentálně není k dispozici žádný TV signál.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Please check the connection between your TV stick and the antenna. 
In addition, you can try to change the position of the antenna 
in order to view this programme again.</source>
        <translation>Zkontrolujte prosím spojení mezi TV stickem a anténou. 
Můžete také zkusit změnit polohu antény, 
abyste mohli tento program znovu sledovat.</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Require assistance?</source>
        <translation>Potřebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Další informace najdete na našem webu</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>and in your</source>
        <translation>a ve svém</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/nosignallayer.cpp"/>
        <source>customer account</source>
        <translation>zákaznickém účtu</translation>
    </message>
</context>
<context>
    <name>PlayListNoitemView</name>
    <message>
        <location filename="../../ZebPlayer/playlistnoitemview.cpp"/>
        <source>No Channels
Available</source>
        <translation>Žádné kanály
k dispozici</translation>
    </message>
</context>
<context>
    <name>RefreshEpgDateThread</name>
    <message>
        <location filename="../../ZebPlayer/refreshepgdatethread.cpp"/>
        <source>no information</source>
        <translation>žádné informace</translation>
    </message>
</context>
<context>
    <name>SaveChannelListView</name>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Name of you channel list</source>
        <translation>Název vašeho seznamu kanálů</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save channel list:</source>
        <translation>Uložit seznam kanálů:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Save      </source>
        <translation>Uložit      </translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>Your channel list has been saved as:</source>
        <translation>Váš seznam kanálů byl uložen jako:</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/savechannellistview.cpp"/>
        <source>default channel list</source>
        <translation>výchozí seznam kanálů</translation>
    </message>
</context>
<context>
    <name>UIMessageBox</name>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>YES</source>
        <translation>ANO</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/messagebox.cpp"/>
        <source>NO</source>
        <translation>NE</translation>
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
        <translation>Upozornění</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Please insert USB Stick!</source>
        <translation>Vložte prosím USB stick!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Service Not Exist!</source>
        <translation>Služba neexistuje!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>No signal!</source>
        <translation>Žádný signál!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Device Not Ready!</source>
        <translation>Zařízení není připraveno!</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>info Message</source>
        <translation>Informační zpráva</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Minimize</source>
        <translation>Minimalizovat</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Maxmize</source>
        <translation>Maximalizovat</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Normal</source>
        <translation>Normální</translation>
    </message>
    <message>
        <location filename="../../ZebPlayer/zebplayer.cpp"/>
        <source>Close</source>
        <translation>Zavřít</translation>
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
