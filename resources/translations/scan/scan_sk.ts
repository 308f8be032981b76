<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK">
<context>
    <name>AutoSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto Channel Search</source>
        <translation>Automatické vyhľadanie kanálov</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Check your antenna connection.</source>
        <translation>Skontrolujte pripojenie antény.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Note:This search will erase your current channel list.
Click Search to start.</source>
        <translation>Poznámka: Toto vyhľadanie vymaže váš súčasný zoznam kanálov.
Vyhľadanie spustíte kliknutím na Vyhľadať.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Search</source>
        <translation>Vyhľadať</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Cancel</source>
        <translation>Zrušiť</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Exit</source>
        <translation>Koniec</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>DTV Channel:</source>
        <translation>TV kanály:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>services found</source>
        <translation>nájdených</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Radio Channel:</source>
        <translation>Rozhlasové kanály:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Scan Again</source>
        <translation>Vyhľadať znova</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Yes</source>
        <translation>Áno</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Stop auto channel Search...</source>
        <translation>Zastaviť automatické vyhľadanie kanálov...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Processing auto channel Search...</source>
        <translation>Prebieha automatické vyhľadanie kanálov...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search complete.</source>
        <translation>Automatické vyhľadanie kanálov dokončené.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search not complete.</source>
        <translation>Automatické vyhľadanie kanálov nebolo dokončené.</translation>
    </message>
</context>
<context>
    <name>InitialView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Welcome to Brivo Vidlet</source>
        <translation>Vitajte v Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Užite si všetky programy vo Full HD 
s vaším TV stickom!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>Softvér sa načítava</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Skôr než začnete, vykonajte prosím</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhľadanie kanálov      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Potrebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Ďalšie informácie nájdete na našom webe</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>and in your</source>
        <translation>a vo svojom</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>customer account</source>
        <translation>zákazníckom účte</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>Prajeme vám veľa radosti s Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Začať      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšiť váš zážitok, preto 
sme optimalizovali ovládače vášho TV sticku. 
Skôr než začnete s vyhľadaním kanálov, žiadame vás o</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovať      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšiť váš zážitok, preto 
sme aktualizovali softvér prehrávača. 
Skôr než začnete s vyhľadaním kanálov, žiadame vás o</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Práve prebieha vyhľadávanie kanálov...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Zrušiť      </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found:</source>
        <translation>
            <numerusform>Bol nájdený %n kanál:</numerusform>
            <numerusform>Boli nájdené %n kanály:</numerusform>
            <numerusform>Bolo nájdených %n kanálov:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found!</source>
        <translation>
            <numerusform>Bol nájdený %n kanál!</numerusform>
            <numerusform>Boli nájdené %n kanály!</numerusform>
            <numerusform>Bolo nájdených %n kanálov!</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Užite si Brivo Vidlet vo Full HD.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Stále nie ste s výsledkom spokojní?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Chcete tento zoznam kanálov uložiť?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Uložiť zoznam kanálov      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Ups, bohužiaľ sa nenašiel žiadny kanál!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Pri vyhľadávaní kanálov sa bohužiaľ nenašiel žiadny kanál. 
Pred opätovným spustením skontrolujte pripojenie a polohu antény...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Chcete vyhľadanie kanálov zopakovať neskôr?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>Pri poslednom vyhľadávaní ste
nenašli žiadne kanály?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Tu sú dôležité informácie o vašom softvéri:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>Na našom webe nájdete podrobné informácie, aby ste si Brivo Vidlet
mohli čo najskôr užívať. Po prečítaní webu prosím vyhľadanie kanálov zopakujte.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Support page      </source>
        <translation>Stránka podpory      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>      Brivo Vidlet ID:</source>
        <translation>      ID Brivo Vidlet:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>/ Software version:</source>
        <translation>/ Verzia softvéru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Verzia firmvéru:</translation>
    </message>
</context>
<context>
    <name>ManualSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Manual Channel Search</source>
        <translation>Ručné vyhľadanie kanálov</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Channel</source>
        <translation>Kanál</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Frequency</source>
        <translation>Frekvencia</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Bandwidth</source>
        <translation>Šírka pásma</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>SEARCHING</source>
        <translation>VYHĽADÁVANIE</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>DTV Channel:</source>
        <translation>TV kanály:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Radio Channel:</source>
        <translation>Rozhlasové kanály:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Strength</source>
        <translation>Sila</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Quality </source>
        <translation>Kvalita </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Search</source>
        <translation>Vyhľadať</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Cancel</source>
        <translation>Zrušiť</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Exit</source>
        <translation>Koniec</translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source> %n services found</source>
        <translation>
            <numerusform> nájdený %n kanál</numerusform>
            <numerusform> nájdené %n kanály</numerusform>
            <numerusform> nájdených %n kanálov</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Enter a frequency from 470 to 862 MHz.</source>
        <translation>Zadajte frekvenciu od 470 do 862 MHz.</translation>
    </message>
</context>
<context>
    <name>SearchChannelView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Channel search</source>
        <translation>Vyhľadanie kanálov</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Automatic</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Manual</source>
        <translation>Ručne</translation>
    </message>
</context>
</TS>
