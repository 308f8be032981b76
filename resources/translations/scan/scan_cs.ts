<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>AutoSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto Channel Search</source>
        <translation>Automatické vyhledání kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Check your antenna connection.</source>
        <translation>Zkontrolujte připojení antény.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Note:This search will erase your current channel list.
Click Search to start.</source>
        <translation>Poznámka: Toto vyhledání smaže váš současný seznam kanálů.
Vyhledání spustíte kliknutím na Vyhledat.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Search</source>
        <translation>Vyhledat</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Exit</source>
        <translation>Konec</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>DTV Channel:</source>
        <translation>TV kanály:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>services found</source>
        <translation>nalezeno</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Radio Channel:</source>
        <translation>Rozhlasové kanály:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Scan Again</source>
        <translation>Vyhledat znovu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Yes</source>
        <translation>Ano</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>No</source>
        <translation>Ne</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Stop auto channel Search...</source>
        <translation>Zastavit automatické vyhledání kanálů...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Processing auto channel Search...</source>
        <translation>Probíhá automatické vyhledání kanálů...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search complete.</source>
        <translation>Automatické vyhledání kanálů dokončeno.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/autosearchview.cpp"/>
        <source>Auto channel search not complete.</source>
        <translation>Automatické vyhledání kanálů nebylo dokončeno.</translation>
    </message>
</context>
<context>
    <name>InitialView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Welcome to Brivo Vidlet</source>
        <translation>Vítejte v Brivo Vidlet</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Enjoy all progammes in Full HD 
with your TV-Stick!</source>
        <translation>Užijte si všechny programy ve Full HD 
s vaším TV stickem!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>The software is loading</source>
        <translation>Software se načítá</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Before you can start, please perform a</source>
        <translation>Než začnete, proveďte prosím</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Channel search      </source>
        <translation>Vyhledání kanálů      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Require assistance?</source>
        <translation>Potřebujete pomoc?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Find additional information on our website</source>
        <translation>Další informace najdete na našem webu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>and in your</source>
        <translation>a ve svém</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>customer account</source>
        <translation>zákaznickém účtu</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We hope you enjoy Brivo Vidlet.</source>
        <translation>Přejeme vám mnoho radosti s Brivo Vidlet.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Get started      </source>
        <translation>Začít      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have optimized the drivers of your TV-Stick. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšit váš zážitek, proto 
jsme optimalizovali ovladače vašeho TV sticku. 
Než začnete s vyhledáním kanálů, žádáme vás o</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Update      </source>
        <translation>Aktualizovat      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>We want to improve your experience, therefore 
we have updated the player software. 
Before you start with the channel search, we ask you to</source>
        <translation>Chceme zlepšit váš zážitek, proto 
jsme aktualizovali software přehrávače. 
Než začnete s vyhledáním kanálů, žádáme vás o</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Searching for channels at the moment...</source>
        <translation>Právě probíhá vyhledávání kanálů...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Cancel      </source>
        <translation>Zrušit      </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found:</source>
        <translation>
            <numerusform>Byl nalezen %n kanál:</numerusform>
            <numerusform>Byly nalezeny %n kanály:</numerusform>
            <numerusform>Bylo nalezeno %n kanálů:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>%n channels have been found!</source>
        <translation>
            <numerusform>Byl nalezen %n kanál!</numerusform>
            <numerusform>Byly nalezeny %n kanály!</numerusform>
            <numerusform>Bylo nalezeno %n kanálů!</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Please enjoy Brivo Vidlet in Full HD.</source>
        <translation>Užijte si Brivo Vidlet ve Full HD.</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Still not happy with the result?</source>
        <translation>Stále nejste s výsledkem spokojeni?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to save this channel list?</source>
        <translation>Chcete tento seznam kanálů uložit?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Save channel list      </source>
        <translation>Uložit seznam kanálů      </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Oops, sorry no channel has been found!</source>
        <translation>Jejda, bohužel nebyl nalezen žádný kanál!</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Unfortunately, no channel has been found during the channel search. 
Please check the connection and the position of your antenna before restarting the...</source>
        <translation>Při vyhledávání kanálů bohužel nebyl nalezen žádný kanál. 
Před opětovným spuštěním zkontrolujte připojení a polohu antény...</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Do you want to repeat the channel search later?</source>
        <translation>Chcete vyhledání kanálů zopakovat později?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>You couldn&apos;t find any channels
during the last search?</source>
        <translation>Při posledním vyhledávání jste
nenašli žádné kanály?</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>Here some important information regarding your software:</source>
        <translation>Zde jsou důležité informace o vašem softwaru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet
as soon as possible. After consulting our website, please repeat the channel search again.</source>
        <translation>Na našem webu najdete podrobné informace, abyste si Brivo Vidlet
mohli co nejdříve užívat. Po prostudování webu prosím vyhledání kanálů zopakujte.</translation>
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
        <translation>/ Verze softwaru:</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/initialview.cpp"/>
        <source>/ Firmware version:</source>
        <translation>/ Verze firmwaru:</translation>
    </message>
</context>
<context>
    <name>ManualSearchView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Manual Channel Search</source>
        <translation>Ruční vyhledání kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Channel</source>
        <translation>Kanál</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Frequency</source>
        <translation>Frekvence</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Bandwidth</source>
        <translation>Šířka pásma</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>SEARCHING</source>
        <translation>VYHLEDÁVÁNÍ</translation>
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
        <translation>Síla</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Quality </source>
        <translation>Kvalita </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Search</source>
        <translation>Vyhledat</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Exit</source>
        <translation>Konec</translation>
    </message>
    <message numerus="yes">
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source> %n services found</source>
        <translation>
            <numerusform> nalezen %n kanál</numerusform>
            <numerusform> nalezeny %n kanály</numerusform>
            <numerusform> nalezeno %n kanálů</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/manualsearchview.cpp"/>
        <source>Enter a frequency from 470 to 862 MHz.</source>
        <translation>Zadejte frekvenci od 470 do 862 MHz.</translation>
    </message>
</context>
<context>
    <name>SearchChannelView</name>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Channel search</source>
        <translation>Vyhledání kanálů</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Automatic</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <location filename="../../../ZebPlayer/scan/searchchannelview.cpp"/>
        <source>Manual</source>
        <translation>Ručně</translation>
    </message>
</context>
</TS>
