<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>DebugLogModel</name>
    <message>
        <source>%1 from %2</source>
        <translation>%1 aus %2</translation>
    </message>
    <message>
        <source>%1 from Accessibility</source>
        <translation>%1 über die Barrierefreiheit</translation>
    </message>
    <message>
        <source>%1 typed</source>
        <translation>%1 getippt</translation>
    </message>
    <message>
        <source>%1 typed; Accessibility disagreed</source>
        <translation>%1 getippt; Barrierefreiheit widersprach</translation>
    </message>
</context>
<context>
    <name>DecisionText</name>
    <message>
        <source>straight quotes</source>
        <translation>gerade Anführungszeichen</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Always Curly</source>
        <translation>Immer typografisch</translation>
    </message>
    <message>
        <source>Always Straight</source>
        <translation>Immer gerade</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>, always %1</source>
        <translation>, immer %1</translation>
    </message>
    <message>
        <source>No quote typed yet</source>
        <translation>Noch kein Anführungszeichen getippt</translation>
    </message>
    <message>
        <source>App: %1</source>
        <translation>App: %1</translation>
    </message>
    <message>
        <source>Field: %1</source>
        <translation>Feld: %1</translation>
    </message>
    <message>
        <source>Result: %1</source>
        <translation>Ergebnis: %1</translation>
    </message>
    <message>
        <source>Language: %1 from %2</source>
        <translation>Sprache: %1 aus %2</translation>
    </message>
    <message>
        <source>Confidence: %1</source>
        <translation>Sicherheit: %1</translation>
    </message>
    <message>
        <source>Confidence: too little text</source>
        <translation>Sicherheit: zu wenig Text</translation>
    </message>
    <message>
        <source>Code signals: %1</source>
        <translation>Code-Signale: %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Text: %1 characters from Accessibility</source>
        <translation>Text: %1 Zeichen über die Barrierefreiheit</translation>
    </message>
    <message>
        <source>Text: %1 typed characters, none from Accessibility</source>
        <translation>Text: %1 getippte Zeichen, keine über die Barrierefreiheit</translation>
    </message>
    <message>
        <source>Text: %1 typed characters; Accessibility disagreed</source>
        <translation>Text: %1 getippte Zeichen; Barrierefreiheit widersprach</translation>
    </message>
    <message>
        <source>%1 characters</source>
        <translation>%1 Zeichen</translation>
    </message>
    <message>
        <source>no length</source>
        <translation>keine Länge</translation>
    </message>
    <message>
        <source>Field reports %1, cursor at %2, %3</source>
        <translation>Feld meldet %1, Cursor bei %2, %3</translation>
    </message>
    <message>
        <source>with placeholder</source>
        <translation>mit Platzhalter</translation>
    </message>
    <message>
        <source>no placeholder</source>
        <translation>ohne Platzhalter</translation>
    </message>
</context>
<context>
    <name>RulesFile</name>
    <message>
        <source>Choose a rules file, not a folder.</source>
        <translation>Wählen Sie eine Regeldatei, keinen Ordner.</translation>
    </message>
    <message>
        <source>This file is too large to be a rules file.</source>
        <translation>Diese Datei ist zu groß für eine Regeldatei.</translation>
    </message>
    <message>
        <source>This file doesn’t contain Tavelle rules. Choose a file made with Export Rules….</source>
        <translation>Diese Datei enthält keine Tavelle-Regeln. Wählen Sie eine Datei, die mit „Regeln exportieren …“ erstellt wurde.</translation>
    </message>
    <message>
        <source>This file has more than 500 app rules.</source>
        <translation>Diese Datei hat mehr als 500 App-Regeln.</translation>
    </message>
    <message>
        <source>This file names an app in a way no app can be named.</source>
        <translation>Diese Datei enthält eine App-Kennung, die es nicht geben kann.</translation>
    </message>
</context>
<context>
    <name>tavelle::AboutDialog</name>
    <message>
        <source>About Tavelle</source>
        <translation>Über Tavelle</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Types the right quotation marks for the language you write in.</source>
        <translation>Tippt die richtigen Anführungszeichen für die Sprache, in der Sie schreiben.</translation>
    </message>
    <message>
        <source>Free software under the GNU General Public License, version 3 or later.</source>
        <translation>Freie Software unter der GNU General Public License, Version 3 oder neuer.</translation>
    </message>
</context>
<context>
    <name>tavelle::AdvancedPane</name>
    <message>
        <source>Language Detection</source>
        <translation>Spracherkennung</translation>
    </message>
    <message>
        <source>Minimum Confidence</source>
        <translation>Mindestsicherheit</translation>
    </message>
    <message>
        <source>Tavelle trusts the detected language from this many letters and this confidence on. With less, it uses the window’s last language.</source>
        <translation>Ab so vielen Buchstaben und dieser Sicherheit verlässt sich Tavelle auf die erkannte Sprache. Darunter verwendet es die Sprache, die zuletzt im Fenster galt.</translation>
    </message>
    <message>
        <source>Troubleshooting</source>
        <translation>Fehlersuche</translation>
    </message>
    <message>
        <source>Keep a Debug Log</source>
        <translation>Protokoll führen</translation>
    </message>
    <message>
        <source>Show Debug Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <source>The debug log shows the app, the rule and the language for each quote, never what you type. Show Debug Log lists the quotes since Tavelle started; the system journal keeps them too (journalctl --user -t tavelle).</source>
        <translation>Das Protokoll zeigt zu jedem Anführungszeichen die App, die Regel und die Sprache – nie, was Sie tippen. „Protokoll anzeigen“ listet die Anführungszeichen seit dem Start von Tavelle; das Systemjournal bewahrt sie ebenfalls auf (journalctl --user -t tavelle).</translation>
    </message>
    <message>
        <source>Minimum Letters</source>
        <translation>Mindestanzahl Buchstaben</translation>
    </message>
</context>
<context>
    <name>tavelle::AppsPane</name>
    <message>
        <source>App Rules</source>
        <translation>App-Regeln</translation>
    </message>
    <message>
        <source>App</source>
        <translation>App</translation>
    </message>
    <message>
        <source>Quotes</source>
        <translation>Anführungszeichen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Always This Language</source>
        <translation>Immer diese Sprache</translation>
    </message>
    <message>
        <source>No App Rules</source>
        <translation>Keine App-Regeln</translation>
    </message>
    <message>
        <source>Add an app to give it its own quotes or language.</source>
        <translation>Fügen Sie eine App hinzu, um ihr eigene Anführungszeichen oder eine eigene Sprache zu geben.</translation>
    </message>
    <message>
        <source>Add App…</source>
        <translation>App hinzufügen …</translation>
    </message>
    <message>
        <source>Remove App…</source>
        <translation>App entfernen …</translation>
    </message>
    <message>
        <source>Import Rules…</source>
        <translation>Regeln importieren …</translation>
    </message>
    <message>
        <source>Export Rules…</source>
        <translation>Regeln exportieren …</translation>
    </message>
    <message>
        <source>Quotes in %1</source>
        <translation>Anführungszeichen in %1</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Erkennen</translation>
    </message>
    <message>
        <source>Language in %1</source>
        <translation>Sprache in %1</translation>
    </message>
    <message>
        <source>Always This Language in %1</source>
        <translation>Immer diese Sprache in %1</translation>
    </message>
    <message>
        <source>Remove the rules for %1?</source>
        <translation>Die Regeln für %1 entfernen?</translation>
    </message>
    <message>
        <source>Tavelle goes back to its own choice of quotes and language in this app.</source>
        <translation>Tavelle wählt Anführungszeichen und Sprache in dieser App wieder selbst.</translation>
    </message>
    <message>
        <source>Remove Rules for %1</source>
        <translation>Regeln für %1 entfernen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Import Rules</source>
        <translation>Regeln importieren</translation>
    </message>
    <message>
        <source>Can’t import these rules</source>
        <translation>Diese Regeln lassen sich nicht importieren</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Export Rules</source>
        <translation>Regeln exportieren</translation>
    </message>
    <message>
        <source>Tavelle Rules</source>
        <translation>Tavelle-Regeln</translation>
    </message>
    <message>
        <source>Rules files (*.json)</source>
        <translation>Regeldateien (*.json)</translation>
    </message>
    <message>
        <source>Other Installed Apps</source>
        <translation>Weitere installierte Apps</translation>
    </message>
    <message>
        <source>No Apps to Add</source>
        <translation>Keine Apps zum Hinzufügen</translation>
    </message>
</context>
<context>
    <name>tavelle::AppsSettingsModel</name>
    <message>
        <source>Import rules for %1 apps?</source>
        <translation>Regeln für %1 Apps importieren?</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Replaces the rules of %1 apps already in the list.</source>
        <translation>Ersetzt die Regeln von %1 Apps, die schon in der Liste stehen.</translation>
    </message>
</context>
<context>
    <name>tavelle::DebugLogWindow</name>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>App</source>
        <translation>App</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Feld</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Debug Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Logged Quotes</source>
        <translation>Protokollierte Anführungszeichen</translation>
    </message>
    <message>
        <source>No Quotes Logged</source>
        <translation>Keine Anführungszeichen protokolliert</translation>
    </message>
    <message>
        <source>Turn on Keep a Debug Log in Settings &gt; Advanced, then type a quote.</source>
        <translation>Schalten Sie unter Einstellungen &gt; Erweitert „Protokoll führen“ ein und tippen Sie dann ein Anführungszeichen.</translation>
    </message>
</context>
<context>
    <name>tavelle::GeneralPane</name>
    <message>
        <source>Open at Login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Allow Tavelle in your desktop’s startup applications.</source>
        <translation>Lassen Sie Tavelle in den Startprogrammen Ihrer Arbeitsumgebung zu.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>System Language</source>
        <translation>Systemsprache</translation>
    </message>
    <message>
        <source>Language When Unsure</source>
        <translation>Sprache im Zweifel</translation>
    </message>
    <message>
        <source>Use Keyboard Layout Language</source>
        <translation>Sprache der Tastaturbelegung nutzen</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 Min.</translation>
    </message>
    <message>
        <source>Keep a Window’s Language For</source>
        <translation>Sprache eines Fensters merken für</translation>
    </message>
    <message>
        <source>Request Another Language…</source>
        <translation>Weitere Sprache wünschen …</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Check for Updates Automatically</source>
        <translation>Automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Download and Install Updates Automatically</source>
        <translation>Updates automatisch laden und installieren</translation>
    </message>
    <message>
        <source>Tavelle asks %1 about once a day whether there’s a new version. It sends nothing else.</source>
        <translation>Tavelle fragt etwa einmal am Tag bei %1 nach, ob es eine neue Version gibt. Sonst sendet es nichts.</translation>
    </message>
    <message>
        <source>This copy of Tavelle does not look for updates by itself. New versions come with your system’s software updates.</source>
        <translation>Diese Installation von Tavelle sucht nicht selbst nach Updates. Neue Versionen kommen mit den Softwareaktualisierungen Ihres Systems.</translation>
    </message>
    <message>
        <source>Languages You Write</source>
        <translation>Ihre Schreibsprachen</translation>
    </message>
    <message>
        <source>Tavelle reads the language from the text you type, among the languages you write. When there’s too little text, it uses the window’s last language, then this language. A keyboard layout for one of your languages other than German and English comes before your system’s languages; a German or English layout counts only when none of your system’s languages is one you write.</source>
        <translation>Tavelle erkennt die Sprache an dem Text, den Sie tippen, unter den Sprachen, in denen Sie schreiben. Reicht der Text dafür nicht aus, verwendet es die Sprache, die zuletzt im Fenster galt, und sonst diese. Eine Tastaturbelegung für eine Ihrer Schreibsprachen außer Deutsch und Englisch geht Ihren Systemsprachen vor; eine deutsche oder englische Belegung zählt nur, wenn keine Ihrer Systemsprachen zu Ihren Schreibsprachen gehört.</translation>
    </message>
</context>
<context>
    <name>tavelle::GeneralSettingsModel</name>
    <message>
        <source>Couldn’t change this. Try again, or add Tavelle to your desktop’s startup applications.</source>
        <translation>Das ließ sich nicht ändern. Versuchen Sie es noch einmal, oder nehmen Sie Tavelle in die Startprogramme Ihrer Arbeitsumgebung auf.</translation>
    </message>
    <message>
        <source>Another language for Tavelle</source>
        <translation>Eine weitere Sprache für Tavelle</translation>
    </message>
    <message>
        <source>Please add this language:</source>
        <translation>Bitte fügen Sie diese Sprache hinzu:</translation>
    </message>
</context>
<context>
    <name>tavelle::PermissionsPane</name>
    <message>
        <source>Accessibility</source>
        <translation>Barrierefreiheit</translation>
    </message>
    <message>
        <source>Tavelle needs Accessibility to replace the quote keys you press and to read the text before the cursor. That text stays in memory on your computer and is never saved or sent.</source>
        <translation>Tavelle braucht die Barrierefreiheit, um die Anführungszeichen zu ersetzen, die Sie tippen, und um den Text vor dem Cursor zu lesen. Dieser Text bleibt nur im Arbeitsspeicher Ihres Computers und wird nie gespeichert oder gesendet.</translation>
    </message>
    <message>
        <source>Accessibility is a setting of your desktop. Apps started before it was switched on may need a restart before Tavelle can read their text.</source>
        <translation>Die Barrierefreiheit ist eine Einstellung Ihrer Arbeitsumgebung. Apps, die schon vor dem Einschalten liefen, müssen eventuell neu gestartet werden, bevor Tavelle ihren Text lesen kann.</translation>
    </message>
    <message>
        <source>Open Accessibility Settings</source>
        <translation>Einstellungen zur Barrierefreiheit öffnen</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Eingeschaltet</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Ausgeschaltet</translation>
    </message>
</context>
<context>
    <name>tavelle::SaveProblem</name>
    <message>
        <source>Check that %1 can be written.</source>
        <translation>Prüfen Sie, ob %1 geschrieben werden kann.</translation>
    </message>
    <message>
        <source>Couldn’t save the app rules: they apply only until Tavelle quits.</source>
        <translation>Die App-Regeln konnten nicht gespeichert werden: Sie gelten nur, bis Tavelle beendet wird.</translation>
    </message>
    <message>
        <source>Couldn’t save these settings: they apply only until Tavelle quits.</source>
        <translation>Diese Einstellungen konnten nicht gespeichert werden: Sie gelten nur, bis Tavelle beendet wird.</translation>
    </message>
</context>
<context>
    <name>tavelle::SettingsWindow</name>
    <message>
        <source>Tavelle Settings</source>
        <translation>Tavelle-Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Apps</source>
        <translation>Apps</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Berechtigungen</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
</context>
<context>
    <name>tavelle::TavelleApp</name>
    <message>
        <source>Tavelle found no accessibility settings of your desktop. Switch on assistive technologies (accessibility) in your desktop’s settings, or run: gsettings set org.gnome.desktop.interface toolkit-accessibility true</source>
        <translation>Tavelle hat keine Einstellungen für Barrierefreiheit in Ihrer Arbeitsumgebung gefunden. Schalten Sie die Hilfstechnologien (Barrierefreiheit) in den Einstellungen Ihrer Arbeitsumgebung ein, oder führen Sie aus: gsettings set org.gnome.desktop.interface toolkit-accessibility true</translation>
    </message>
    <message>
        <source>Tavelle found no keyboard settings of your desktop. Open them from your desktop’s settings.</source>
        <translation>Tavelle hat keine Tastatureinstellungen in Ihrer Arbeitsumgebung gefunden. Öffnen Sie sie über die Einstellungen Ihrer Arbeitsumgebung.</translation>
    </message>
    <message>
        <source>Request Another Language</source>
        <translation>Weitere Sprache wünschen</translation>
    </message>
    <message>
        <source>Write to %1 and name the language you would like Tavelle to type quotes for.</source>
        <translation>Schreiben Sie an %1 und nennen Sie die Sprache, für die Tavelle Anführungszeichen setzen soll.</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Address Copied</source>
        <translation>Adresse kopiert</translation>
    </message>
</context>
<context>
    <name>tavelle::TrayMenu</name>
    <message>
        <source>About Tavelle</source>
        <translation>Über Tavelle</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Updates suchen …</translation>
    </message>
    <message>
        <source>Typing curly quotes</source>
        <translation>Tippt typografische Anführungszeichen</translation>
    </message>
    <message>
        <source>Needs Accessibility access to change quotes</source>
        <translation>Braucht die Barrierefreiheit, um Anführungszeichen zu ersetzen</translation>
    </message>
    <message>
        <source>Turn On Accessibility…</source>
        <translation>Barrierefreiheit einschalten …</translation>
    </message>
    <message>
        <source>Last Decision</source>
        <translation>Letzte Entscheidung</translation>
    </message>
    <message>
        <source>Quit Tavelle</source>
        <translation>Tavelle beenden</translation>
    </message>
    <message>
        <source>Quotes in %1</source>
        <translation>Anführungszeichen in %1</translation>
    </message>
    <message>
        <source>Typing curly quotes through the Tavelle input source</source>
        <translation>Tippt typografische Anführungszeichen über die Eingabequelle von Tavelle</translation>
    </message>
    <message>
        <source>Input source not served: IBus is not running</source>
        <translation>Eingabequelle nicht bereit: IBus läuft nicht</translation>
    </message>
    <message>
        <source>Also through the Tavelle input source</source>
        <translation>Auch über die Eingabequelle von Tavelle</translation>
    </message>
    <message>
        <source>Accessibility off: all apps share one rule and language</source>
        <translation>Barrierefreiheit aus: Alle Apps teilen eine Regel und Sprache</translation>
    </message>
</context>
<context>
    <name>tavelle::WelcomeWindow</name>
    <message>
        <source>Welcome to Tavelle</source>
        <translation>Willkommen bei Tavelle</translation>
    </message>
    <message>
        <source>Switch on accessibility (assistive technologies) there. This window notices by itself.</source>
        <translation>Schalten Sie dort die Barrierefreiheit (Hilfstechnologien) ein. Dieses Fenster bemerkt das von selbst.</translation>
    </message>
    <message>
        <source>You’re All Set</source>
        <translation>Alles bereit</translation>
    </message>
    <message>
        <source>Beautiful Quotes</source>
        <translation>Schöne Anführungszeichen</translation>
    </message>
    <message>
        <source>„Hallo“ in German, “Hello” in English, and plain quotes wherever you write code.</source>
        <translation>„Hallo“ auf Deutsch, “Hello” auf Englisch und gerade Anführungszeichen überall, wo Sie Code schreiben.</translation>
    </message>
    <message>
        <source>Made for Your Apps</source>
        <translation>Für Ihre Apps gemacht</translation>
    </message>
    <message>
        <source>Choose quotes and language for each app.</source>
        <translation>Wählen Sie Anführungszeichen und Sprache für jede App.</translation>
    </message>
    <message>
        <source>Stays on Your Computer</source>
        <translation>Bleibt auf Ihrem Computer</translation>
    </message>
    <message>
        <source>Tavelle needs your desktop’s accessibility switched on. What you type is never saved or sent.</source>
        <translation>Tavelle braucht die Barrierefreiheit Ihrer Arbeitsumgebung; sie muss eingeschaltet sein. Was Sie tippen, wird nie gespeichert oder gesendet.</translation>
    </message>
    <message>
        <source>In Your Panel</source>
        <translation>In Ihrer Leiste</translation>
    </message>
    <message>
        <source>Switch the language or turn quotes off for an app, any time.</source>
        <translation>Wechseln Sie jederzeit die Sprache oder schalten Sie Anführungszeichen für eine App ab.</translation>
    </message>
    <message>
        <source>Open Keyboard Settings</source>
        <translation>Tastatureinstellungen öffnen</translation>
    </message>
    <message>
        <source>Avoid Doubled Quotes</source>
        <translation>Doppelte Anführungszeichen vermeiden</translation>
    </message>
    <message>
        <source>Some apps replace quotes by themselves, which clashes with Tavelle. Turn that off in them (LibreOffice: Tools &gt; AutoCorrect Options &gt; Localized Options) and in any input method you use.</source>
        <translation>Manche Apps ersetzen Anführungszeichen selbst und kommen Tavelle dabei in die Quere. Schalten Sie das dort ab (LibreOffice: Extras &gt; AutoKorrektur-Optionen &gt; Gebietsschemaabhängige Optionen) und ebenso in jeder Eingabemethode, die Sie nutzen.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Add Tavelle as an Input Source</source>
        <translation>Tavelle als Eingabequelle hinzufügen</translation>
    </message>
    <message>
        <source>GNOME: Settings › Keyboard › Input Sources › + › your language › “… (Tavelle)”; switch sources with Super+Space.
KDE Plasma: System Settings › Virtual Keyboard › “Tavelle”.</source>
        <translation>GNOME: Einstellungen › Tastatur › Eingabequellen › + › Ihre Sprache › „… (Tavelle)“; Quellen wechseln Sie mit Super+Leertaste.
KDE Plasma: Systemeinstellungen › Virtuelle Tastatur › „Tavelle“.</translation>
    </message>
    <message>
        <source>Tavelle types through its input source. What you type is never saved or sent.</source>
        <translation>Tavelle tippt über seine Eingabequelle. Was Sie tippen, wird nie gespeichert oder gesendet.</translation>
    </message>
    <message>
        <source>Add a Tavelle input source there and switch to it.</source>
        <translation>Fügen Sie dort eine Eingabequelle von Tavelle hinzu und wechseln Sie zu ihr.</translation>
    </message>
    <message>
        <source>Tavelle cannot reach IBus now: its input sources appear once the IBus daemon runs.</source>
        <translation>Tavelle erreicht IBus gerade nicht: Seine Eingabequellen erscheinen, sobald der IBus-Dienst läuft.</translation>
    </message>
    <message>
        <source>Uses Accessibility</source>
        <translation>Nutzt die Barrierefreiheit</translation>
    </message>
    <message>
        <source>Turn On Accessibility</source>
        <translation>Barrierefreiheit einschalten</translation>
    </message>
    <message>
        <source>Open Accessibility Settings</source>
        <translation>Einstellungen zur Barrierefreiheit öffnen</translation>
    </message>
    <message>
        <source>Turn On Accessibility…</source>
        <translation>Barrierefreiheit einschalten …</translation>
    </message>
    <message>
        <source>Per-App Rules Need Accessibility</source>
        <translation>App-Regeln brauchen die Barrierefreiheit</translation>
    </message>
    <message>
        <source>With your desktop’s accessibility off, Tavelle cannot tell your apps apart: per-app rules do not apply, and all apps share one remembered language. Where an app gives the input method no text, Tavelle reads the field’s text over it too. Apps started before may need a restart.</source>
        <translation>Solange die Barrierefreiheit Ihrer Arbeitsumgebung aus ist, kann Tavelle Ihre Apps nicht unterscheiden: App-Regeln gelten nicht, und alle Apps teilen eine gemerkte Sprache. Wo eine App der Eingabemethode keinen Text gibt, liest Tavelle den Text des Feldes ebenfalls darüber. Zuvor gestartete Apps müssen eventuell neu gestartet werden.</translation>
    </message>
</context>
</TS>
