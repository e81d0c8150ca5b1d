/*
 * Serves the feature highlights of one minor version in one language. The texts are compiled in as
 * a table, one row per highlight with its three languages side by side, so a lookup reads no
 * asset. whatsNewItemsFor walks that table, keeps the rows of the requested version in table order
 * and turns each into an item that holds only the chosen language. A few rows also carry an
 * action, which travels as an enum value together with a label in the same language;
 * whatsNewActionName gives the enum value a text form.
 */
#include "features/whats_new/domain/whats_new_items.hpp"

#include <array>

namespace bramet {

namespace {

// One text in three languages. The pointers refer to string literals, which live for the whole
// run, so a Tri owns nothing and is cheap to copy. Rows fill it by position, in the order English,
// Spanish, Italian: two swapped strings still compile and simply show up in the wrong language.
struct Tri {
    // Also the text for every language without a column of its own, so a row that is shown can't
    // do without it.
    const char* en;
    const char* es;
    const char* it;
    // Compares the whole code, case included: "it" gives Italian, "es" Spanish and everything else
    // English, so "fr", "IT" and "es-MX" all end in English. releaseNotesLocale falls back to
    // English in the same way, which keeps highlights and note texts in step for a given code. The
    // pointer is returned as it stands, so a Tri that was never filled gives null.
    const char* in(std::string_view language) const { return language == "it" ? it : language == "es" ? es : en; }
};

// One highlight. Rows are filled by position, and since the last two members have defaults, a row
// without an action simply ends after its body. A row with an action has to give the label too,
// because whatsNewItemsFor reads the label as soon as the action is set. A new member is best
// added at the end with a default, or every row has to change.
struct ItemRow {
    // Spelled exactly as in releaseHistory(), without a patch part. It is matched as text and not
    // as a number, so the zero in "0.20" counts.
    const char* version;
    // Passed on to the item without being interpreted here. It doesn't identify a row:
    // "travel_explore" serves rows of 0.22, 0.15 and 0.14.
    const char* icon;
    Tri title;
    // Long texts are written as adjacent literals, which the compiler joins with nothing in
    // between, so each piece but the last needs its own trailing space or two words run together.
    // The comma after the last piece matters just as much: without it two languages merge into one
    // string, the next one moves up a place and the Italian pointer is left null, all without a
    // compile error.
    Tri body;
    // Empty for a highlight that is text only. Three rows set it: backup in 0.24, pedal in 0.17
    // and colors in 0.14.
    std::optional<WhatsNewAction> action = std::nullopt;
    // All three pointers are null unless the row fills them, so the label may be read only when
    // action is set; making a string out of a null pointer is undefined behaviour.
    Tri label = {nullptr, nullptr, nullptr};
};

// The table is a function-local static: it is built on the first call, the language makes that
// construction thread-safe, and later calls get the same vector. It is const, so concurrent
// readers need no lock. Building it on demand also means that it doesn't depend on the
// initialisation order of globals in other translation units.
const std::vector<ItemRow>& rows() {
    // Versions run from newest to oldest and the rows of one version stand together. The lookup
    // relies on neither, since it tests every row, but the order within a version is the order of
    // the items handed out: 0.25 gives "timer", "auto_awesome", "mic" and "bramet_bass", in that
    // sequence. To put a highlight first, put its row above the others of its version.
    static const std::vector<ItemRow> table = {
        {"1.0", "gesture", {"Draw on your songs", "Dibuja sobre la canción", "Disegna sul brano"},
         {"In a song, «Annotations» opens pen, highlighter and eraser, on PDFs too. On songs a mark stays on its "
          "words, even when the line wraps.",
          "En una canción, «Anotaciones» abre el bolígrafo, el marcador y la goma, también en los PDF. En las "
          "canciones una marca se queda en sus palabras, aunque la línea se parta.",
          "In un brano, «Annotazioni» apre penna, evidenziatore e gomma, anche sui PDF. Sui brani un segno resta "
          "sulle sue parole, anche quando la riga va a capo."}},
        {"1.0", "lyrics", {"Lyrics follow the video, better", "La letra sigue el vídeo, mejor", "Il testo segue il video, meglio"},
         {"The lyrics stop during YouTube ads and loading, and «page down», from a pedal too, moves the video as "
          "well. The video bar is now a thin line along the edge.",
          "La letra se detiene durante los anuncios y la carga de YouTube, y «avanzar página», también desde un "
          "pedal, mueve también el vídeo. La barra del vídeo es ahora una línea fina en el borde.",
          "Il testo si ferma durante le pubblicità e il caricamento di YouTube, e «pagina giù», anche da un pedale, "
          "sposta anche il video. La barra del video ora è una linea sottile sul bordo."}},
        {"0.25", "timer", {"How long the setlist runs", "Cuánto dura la lista", "Quanto dura la scaletta"},
         {"The song editor now has Duration and Time signature. The setlist adds up the durations, splits into "
          "sets and holds breaks and stage notes, which become pages in Live.",
          "El editor de canciones tiene ahora Duración y Compás. La lista suma las duraciones, se divide en sets "
          "y admite pausas y notas de escenario, que se vuelven páginas en Directo.",
          "L'editor dei brani ora ha Durata e Tempo. La scaletta somma le durate, si divide in set e accoglie "
          "pause e note di palco, che diventano pagine in Live."}},
        {"0.25", "auto_awesome", {"A setlist as long as you need", "Una lista tan larga como necesitas", "Una scaletta lunga quanto serve"},
         {"When you create a setlist, tap “Generate by duration”: choose how many sets and how long, and Bramet "
          "fills them with the songs that have a duration.",
          "Al crear una lista, toca «Generar por duración»: elige cuántos sets y cuánto duran, y Bramet los llena "
          "con las canciones que tienen duración.",
          "Quando crei una scaletta, tocca «Genera per durata»: scegli quanti set e quanto lunghi, e Bramet li "
          "riempie con i brani che hanno una durata."}},
        {"0.25", "mic", {"Search by voice", "Busca con la voz", "Cerca a voce"},
         {"Tap the microphone in the search bar and say the title or the artist.",
          "Toca el micrófono de la barra de búsqueda y di el título o el artista.",
          "Tocca il microfono nella barra di ricerca e di' il titolo o l'artista."}},
        {"0.25", "bramet_bass", {"The bass", "El bajo", "Il basso"},
         {"The bass is now one of the instruments: for each chord you see the note to play and the other notes "
          "on the neck. The capo doesn't count.",
          "El bajo es ahora uno de los instrumentos: para cada acorde ves la nota que tocar y las demás notas en "
          "el mástil. La cejilla no cuenta.",
          "Il basso ora è uno degli strumenti: per ogni accordo vedi la nota da suonare e le altre note sul "
          "manico. Il capotasto non conta."}},
        {"0.24", "cloud_sync", {"New phone, same library", "Móvil nuevo, misma biblioteca", "Telefono nuovo, stessa libreria"},
         {"“Sync your library”, in “Backup and devices”: songs and setlists reach every device with the same "
          "account. A version is saved every day, and you can go back to it for 30 days.",
          "«Sincroniza la biblioteca», en «Copias y dispositivos»: las canciones y las listas llegan a cada "
          "dispositivo con la misma cuenta. Cada día se guarda una versión, y puedes volver a ella durante 30 días.",
          "«Sincronizza la libreria», in «Backup e dispositivi»: brani e scalette arrivano su ogni dispositivo "
          "con lo stesso account. Ogni giorno si salva una versione, e per 30 giorni puoi tornarci."},
         WhatsNewAction::backup, {"Backup and devices", "Copias y dispositivos", "Backup e dispositivi"}},
        {"0.24", "swap_horiz", {"MobileSheets and Chordie", "MobileSheets y Chordie", "MobileSheets e Chordie"},
         {"With “From another app” you can bring in a MobileSheets backup, and web search now includes Chordie.",
          "Con «Desde otra app» puedes traer una copia de MobileSheets, y la búsqueda web incluye ahora Chordie.",
          "Con «Da un'altra app» puoi portare un backup di MobileSheets, e la ricerca web ora include Chordie."}},
        {"0.23", "playlist_add", {"A missing song, from the setlist", "Una canción que falta, desde la lista", "Un brano che manca, dalla scaletta"},
         {"In “Add songs” there is “New song”: search for it on the web or write it, and when you save it, it "
          "goes into the setlist.",
          "En «Añadir canciones» está «Nueva canción»: búscala en la web o escríbela, y al guardarla entra en la lista.",
          "In «Aggiungi brani» c'è «Nuovo brano»: cercalo sul web o scrivilo, e quando lo salvi entra nella scaletta."}},
        {"0.23", "checklist", {"Choose what to import", "Elige qué importar", "Scegli cosa importare"},
         {"From a folder or a zip you see songs and setlists before importing them. The ones you already have "
          "are greyed out.",
          "Desde una carpeta o un zip ves las canciones y las listas antes de importarlas. Las que ya tienes "
          "aparecen en gris.",
          "Da una cartella o da uno zip vedi brani e scalette prima di importarli. Quelli che hai già sono in grigio."}},
        {"0.23", "hide_image", {"No covers", "Sin portadas", "Senza copertine"},
         {"In Settings, General, “Covers” turns them off across the app: long titles get more room.",
          "En Ajustes, General, «Portadas» las quita en toda la app: los títulos largos tienen más espacio.",
          "In Impostazioni, Generale, «Copertine» le spegne in tutta l'app: i titoli lunghi hanno più spazio."}},
        {"0.22", "travel_explore", {"More sites to search", "Más sitios donde buscar", "Altri siti dove cercare"},
         {"In web search, tap the site name: besides Ultimate Guitar there are WorshipTogether, Accordi e "
          "Spartiti and Classic Country.",
          "En la búsqueda web, toca el nombre del sitio: además de Ultimate Guitar están WorshipTogether, Accordi "
          "e Spartiti y Classic Country.",
          "Nella ricerca web, tocca il nome del sito: oltre a Ultimate Guitar ci sono WorshipTogether, Accordi e "
          "Spartiti e Classic Country."}},
        {"0.22", "swap_horiz", {"From another app", "Desde otra app", "Da un'altra app"},
         {"In Add, “From another app” shows how to bring your songs, labels and setlists from SongBook Pro, "
          "LinkeSoft Songbook and OnSong.",
          "En Añadir, «Desde otra app» muestra cómo traer tus canciones, etiquetas y listas desde SongBook Pro, "
          "LinkeSoft Songbook y OnSong.",
          "In Aggiungi, «Da un'altra app» mostra come portare brani, etichette e scalette da SongBook Pro, "
          "LinkeSoft Songbook e OnSong."}},
        {"0.21", "fit_screen", {"Fit to screen", "Ajustar a la pantalla", "Adatta allo schermo"},
         {"The button before − shrinks the song just enough to fit it all, even in two columns. It never makes "
          "it bigger.",
          "El botón antes de − reduce la canción lo justo para que quepa entera, también en dos columnas. Nunca "
          "la agranda.",
          "Il pulsante prima di − rimpicciolisce il brano quanto basta perché stia tutto, anche su due colonne. "
          "Non lo ingrandisce mai."}},
        {"0.21", "content_paste", {"Chords pasted from a website", "Acordes pegados de una web", "Accordi incollati da un sito"},
         {"Paste a song with the chords above the lyrics into the editor: Bramet converts it by itself, and Undo "
          "puts it back as it was.",
          "Pega en el editor una canción con los acordes sobre la letra: Bramet la convierte sola, y Deshacer la "
          "deja como estaba.",
          "Incolla nell'editor un brano con gli accordi sopra il testo: Bramet lo converte da solo, e Annulla lo "
          "rimette com'era."}},
        {"0.21", "folder", {"A whole folder", "Una carpeta entera", "Una cartella intera"},
         {"In Add, “From a folder” imports every ChordPro file inside it. Each subfolder becomes a label.",
          "En Añadir, «Desde una carpeta» importa todos los archivos ChordPro que contiene. Cada subcarpeta se "
          "vuelve una etiqueta.",
          "In Aggiungi, «Da una cartella» importa tutti i file ChordPro che contiene. Ogni sottocartella diventa "
          "un'etichetta."}},
        {"0.20", "library_books", {"Collections", "Las colecciones", "Le raccolte"},
         {"Tap “My scores” at the top of the library and make a collection for the choir, the duo or the school. "
          "Each one has its own songs and setlists.",
          "Toca «Mis partituras» arriba en la biblioteca y crea una colección para el coro, el dúo o la escuela. "
          "Cada una tiene sus canciones y sus listas.",
          "Tocca «I miei spartiti» in cima alla libreria e crea una raccolta per il coro, il duo o la scuola. "
          "Ognuna ha i suoi brani e le sue scalette."}},
        {"0.20", "format_list_numbered", {"Numbered like a songbook", "Numeradas como en un cuadernillo", "Numerati come nel libretto"},
         {"With “Numbered songs” every song has its number, on the cover and in the order. You type the number "
          "in the editor, next to the title.",
          "Con «Canciones numeradas» cada canción tiene su número, en la portada y en el orden. El número se "
          "escribe en el editor, junto al título.",
          "Con «Brani numerati» ogni brano ha il suo numero, sulla copertina e nell'ordine. Il numero si scrive "
          "nell'editor, accanto al titolo."}},
        {"0.19", "person_search", {"Artists in search", "Los artistas en la búsqueda", "Gli artisti nella ricerca"},
         {"Search for an artist and open their page, with all their songs.",
          "Busca un artista y abre su página, con todas sus canciones.",
          "Cerca un artista e apri la sua pagina, con tutti i suoi brani."}},
        {"0.19", "tune", {"Filter by sheet", "Filtrar por partitura", "Filtra per spartito"},
         {"In the filters pick Bass, Chords or Tabs: you only see the songs with that version, and that version "
          "opens.",
          "En los filtros elige Bajo, Acordes o Tablaturas: solo ves las canciones con esa versión, y se abre esa "
          "versión.",
          "Nei filtri scegli Basso, Accordi o Tab: vedi solo i brani con quella versione, e si apre quella versione."}},
        {"0.19", "auto_awesome_mosaic", {"Covers for every song", "Portadas para todas", "Copertine per tutti"},
         {"Songs without a cover get one drawn from their title; setlists show the covers of their songs.",
          "Las canciones sin portada reciben una dibujada a partir del título; las listas muestran las portadas "
          "de sus canciones.",
          "I brani senza copertina ne ricevono una disegnata dal titolo; le scalette mostrano le copertine dei "
          "loro brani."}},
        {"0.18", "music_note", {"Tabs drawn as a staff", "Tablaturas dibujadas", "Le tab disegnate"},
         {"Tablature reads like a staff, with bars, bends and slurs, on screen and on paper.",
          "La tablatura se lee como un pentagrama, con compases, bends y ligados, en pantalla y en papel.",
          "La tablatura si legge come un pentagramma, con battute, bending e legature, a schermo e su carta."}},
        {"0.18", "print", {"Print on one or two pages", "Imprimir en una o dos páginas", "Stampa su una o due pagine"},
         {"When printing, choose Pages: 1, 2 or no limit, and Bramet picks the largest text that fits.",
          "Al imprimir, elige Páginas: 1, 2 o sin límite, y Bramet escoge el texto más grande que cabe.",
          "Quando stampi, scegli Pagine: 1, 2 o senza limite, e Bramet sceglie il testo più grande che ci sta."}},
        {"0.18", "menu_book", {"The setlist booklet", "El cuadernillo de la setlist", "Il libretto della scaletta"},
         {"From a setlist's share sheet you print all its songs together, with contents, page numbers, key and "
          "capo. PDF scores go in as they are.",
          "Desde el menú para compartir de una lista imprimes todas sus canciones juntas, con índice, números de "
          "página, tono y cejilla. Las partituras PDF entran tal como son.",
          "Dal menu di condivisione di una scaletta stampi tutti i suoi brani insieme, con indice, numeri di "
          "pagina, tonalità e capotasto. Gli spartiti PDF entrano così come sono."}},
        {"0.17", "keyboard", {"Turn pages with a pedal", "Pasa de página con un pedal", "Gira pagina con un pedale"},
         {"A Bluetooth pedal turns the page in live mode and in an open song, and at the end of a song it moves "
          "to the next one. MIDI pedals and controllers work too, over a USB cable or Bluetooth. Keys, song "
          "changes and autoscroll are set in Pedals and controllers.",
          "Un pedal Bluetooth pasa de página en modo directo y en la canción abierta, y al final de la canción "
          "pasa a la siguiente. También funcionan los pedales y controladores MIDI, por cable USB o Bluetooth. "
          "Teclas, cambio de canción y desplazamiento se ajustan en Pedales y controladores.",
          "Un pedale Bluetooth gira pagina in live mode e nel brano aperto, e in fondo al brano passa al "
          "successivo. Funzionano anche i pedali e i controller MIDI, via cavo USB o Bluetooth. Tasti, cambio "
          "brano e scorrimento si impostano in Pedali e controller."},
         WhatsNewAction::pedal, {"Pedals and controllers", "Pedales y controladores", "Pedali e controller"}},
        {"0.16", "queue_music", {"Whole playlists from Ultimate Guitar", "Playlists enteras de Ultimate Guitar", "Playlist intere da Ultimate Guitar"},
         {"In the Ultimate Guitar app open a playlist, tap Share and pick Bramet: every song comes in, and a "
          "setlist in the same order if you want.",
          "En la app de Ultimate Guitar abre una playlist, toca Compartir y elige Bramet: entran todas las "
          "canciones, y una lista en el mismo orden si quieres.",
          "Nell'app di Ultimate Guitar apri una playlist, tocca Condividi e scegli Bramet: entrano tutti i brani, "
          "e una scaletta nello stesso ordine se vuoi."}},
        {"0.16", "share", {"A single song from the Ultimate Guitar app", "Una canción desde la app de Ultimate Guitar", "Un brano dall'app di Ultimate Guitar"},
         {"Tap Share, then “Copy to clipboard”, and paste the link in the search: the song comes in with its "
          "title, artist and capo. “Open with…”, picking Bramet, works too, but without title and capo.",
          "Toca Compartir, luego «Copiar al portapapeles», y pega el enlace en la búsqueda: la canción entra con "
          "título, artista y cejilla. «Abrir con…», eligiendo Bramet, también funciona, pero sin título ni cejilla.",
          "Tocca Condividi, poi «Copia negli appunti», e incolla il link nella ricerca: il brano entra con "
          "titolo, artista e capotasto. «Apri con…», scegliendo Bramet, funziona anche, ma senza titolo e capotasto."}},
        {"0.15", "download", {"Better import from Ultimate Guitar", "Importación de Ultimate Guitar mejorada", "Import da Ultimate Guitar migliorato"},
         {"Chords, tabs and capo import better, and fingerings become diagrams.",
          "Acordes, tablaturas y cejilla se importan mejor, y las digitaciones se vuelven diagramas.",
          "Accordi, tab e capotasto si importano meglio, e le diteggiature diventano diagrammi."}},
        {"0.15", "travel_explore", {"Missing covers", "Las portadas que faltan", "Le copertine che mancano"},
         {"In Settings → General, \"Find missing covers\" looks for a cover for every song that has none.",
          "En Ajustes → General, \"Buscar las portadas que faltan\" busca una portada para cada canción que no la tiene.",
          "In Impostazioni → Generale, \"Cerca le copertine mancanti\" cerca una copertina per ogni brano che non ce l'ha."}},
        {"0.15", "music_note", {"The note in capitals", "La nota en mayúsculas", "La nota in maiuscolo"},
         {"In Latin notation chords are written LAm7, SIm7b5, FAmaj7/RE: the note in capitals, the rest in "
          "lowercase.",
          "En notación latina los acordes se escriben LAm7, SIm7b5, FAmaj7/RE: la nota en mayúsculas, el resto "
          "en minúsculas.",
          "In notazione latina gli accordi si scrivono LAm7, SIm7b5, FAmaj7/RE: la nota in maiuscolo, il resto "
          "in minuscolo."}},
        {"0.14", "layers", {"Versions of a song", "Las versiones de una canción", "Le versioni di un brano"},
         {"Chords, bass tabs, piano: now one entry in your library. Tap the version name at the top of the sheet "
          "to switch, and add new ones in the editor, from the web too.",
          "Acordes, tablaturas de bajo, piano: ahora una sola entrada en tu biblioteca. Toca el nombre de la "
          "versión arriba en la partitura para cambiar, y añade otras en el editor, también desde la web.",
          "Accordi, tab di basso, piano: ora una sola voce nella tua libreria. Tocca il nome della versione in "
          "cima allo spartito per cambiare, e aggiungine altre nell'editor, anche dal web."}},
        {"0.14", "palette", {"The app's colors", "Los colores de la app", "I colori dell'app"},
         {"Choose Bramet's colors from its palettes, your phone's own colors or black and white, and pick the "
          "contrast level.",
          "Elige los colores de Bramet entre sus paletas, los de tu teléfono o el blanco y negro, y el nivel de "
          "contraste.",
          "Scegli i colori di Bramet fra le sue tavolozze, quelli del tuo telefono o il bianco e nero, e il "
          "livello di contrasto."},
         WhatsNewAction::colors, {"Choose colors", "Elegir los colores", "Scegli i colori"}},
        {"0.14", "travel_explore", {"Not there? Search online", "Si no está, se busca online", "Se non c'è, si cerca online"},
         {"When a song isn't in your library, \"Search online\" looks for it on Ultimate Guitar with the words "
          "you already typed.",
          "Cuando una canción no está en tu biblioteca, \"Buscar online\" la busca en Ultimate Guitar con las "
          "palabras que ya escribiste.",
          "Quando un brano non è nella tua libreria, \"Cerca online\" lo cerca su Ultimate Guitar con le parole "
          "che hai già scritto."}},
    };
    // Handed out by reference, valid for the rest of the run; returning a value would copy every
    // row at each lookup.
    return table;
}

}  // namespace

// Each name repeats the spelling of its enumerator, but the link is made by hand: renaming an
// enumerator leaves the text as it was until the literal is changed too. The views point to string
// literals, so a caller may keep them without copying.
std::string_view whatsNewActionName(WhatsNewAction action) {
    // With no default case, a compiler that warns about unhandled enumerators points here when an
    // action is added to the enum. A default would silence that warning and let the new action
    // pass with an empty name.
    switch (action) {
        case WhatsNewAction::colors: return "colors";
        case WhatsNewAction::pedal: return "pedal";
        case WhatsNewAction::backup: return "backup";
    }
    // Reached only by a value that none of the cases names. It also gives every path a return
    // value, as flowing off the end of a non-void function would be undefined behaviour.
    return "";
}

// Gathers the items in one pass over the table. "0.24" with "es" gives two: "Móvil nuevo, misma
// biblioteca" with the backup action and the label "Copias y dispositivos", then "MobileSheets y
// Chordie" without an action. The same version with "fr" gives the same two in English, because
// the language only chooses the wording and never which rows are kept. When a vector comes back it
// holds at least one item, so a caller may use its first element without a check for emptiness.
std::optional<std::vector<WhatsNewItem>> whatsNewItemsFor(std::string_view minorVersion,
                                                          std::string_view languageCode) {
    std::vector<WhatsNewItem> items;
    // Walks the whole table and doesn't stop after the version's last row. With a few dozen rows
    // that costs next to nothing, and a row placed away from the others of its version is still
    // found.
    for (const ItemRow& row : rows()) {
        // One side is a string_view, so this compares characters and not addresses. The whole text
        // has to match: "0.2" finds none of the rows from 0.20 to 0.25, and "1.0.0" doesn't find
        // those of 1.0.
        if (row.version != minorVersion) continue;
        // The language is settled here, with the same code for title and body, so one item can't
        // mix two languages by way of the lookup. The item keeps no link to the other
        // translations: after a change of language the caller has to ask again. The action is
        // copied as it is, set or empty.
        WhatsNewItem item{row.icon, row.title.in(languageCode), row.body.in(languageCode), row.action, std::nullopt};
        // The guard keeps the null pointers of an unfilled label from being read. For the pedal
        // row in 0.17 with "it" the label becomes "Pedali e controller"; in a row without an
        // action no label is assigned.
        if (row.action) item.actionLabel = row.label.in(languageCode);
        // The item is made anew for each matching row, so its contents can be moved out; nothing
        // reads it afterwards.
        items.push_back(std::move(item));
    }
    // A version without rows gives nullopt and not an empty vector, which lets callers tell
    // "nothing to show" by testing the optional alone. This isn't limited to unknown versions:
    // 0.13, 0.12, 0.11 and 0.10 are in releaseHistory() but have no rows in this table, so being a
    // listed release doesn't guarantee a result here.
    if (items.empty()) return std::nullopt;
    // The local vector is moved into the optional, so the gathered items are not copied on the way
    // out.
    return items;
}

}  // namespace bramet
