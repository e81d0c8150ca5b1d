/*
 * Picks the greeting for a local time and words how long ago a song was opened. A wall time is
 * broken down into a local date and hour; the hour gives the period, date and period give an
 * index, and period and index together find the phrase in a constant table. The resume label
 * shares the step from hour to period, but joins it with the distance between two local dates.
 * Nothing is remembered between calls, so the same arguments in the same time zone give the same
 * text.
 */
#include "features/library/presentation/home/home_greeting.hpp"

#include <array>
#include <ctime>

#include <fmt/format.h>

namespace bramet {
namespace {

// One phrase in the three languages. The pointers refer to string literals, which live as long as
// the program, so a temporary made inside a call to choose() is fine.
struct Tri {
    const char* en;
    const char* es;
    const char* it;
};

using PeriodGreetings = std::array<Tri, kGreetingsPerPeriod>;

// The rows must follow the order of GreetingPeriod, because greetingText() uses the enum's value
// as the row number: morning is row 0, deepNight row 5. A row with fewer phrases than
// kGreetingsPerPeriod would still compile and end in null pointers, which cannot become a
// std::string. Moving phrases within a row changes which dates show them.
const std::array<PeriodGreetings, 6> kGreetings = {{
    {{{"Good morning", "Buenos días", "Buongiorno"},
      {"A morning to play", "Una mañana para tocar", "Mattina da suonare"},
      {"Time to begin", "Arrancamos", "Si comincia"},
      {"New day, new notes", "Nuevo día, notas nuevas", "Nuovo giorno, nuove note"},
      {"The stand is ready", "El atril está listo", "Lo spartito è pronto"},
      {"Where do you start?", "¿Por dónde retomas?", "Da dove riparti?"},
      {"Good morning, playing?", "Buenos días, ¿tocamos?", "Buongiorno, si suona?"},
      {"The first notes today", "Las primeras notas del día", "Le prime note del giorno"},
      {"A morning of music", "Una mañana en clave de sol", "Una mattina in musica"},
      {"A morning rehearsal?", "¿Mañana de ensayo?", "Mattina di prove?"},
      {"The day starts well", "El día empieza bien", "La giornata inizia bene"},
      {"Pick up your instrument", "Toma tu instrumento", "Prendi lo strumento"},
      {"Fingers warming up", "Los dedos entran en calor", "Le dita si sciolgono"},
      {"Tune up and go", "Afina y arranca", "Accorda e parti"}}},
    {{{"Halfway through the day", "Mitad del día", "Metà giornata"},
      {"A break with music?", "¿Una pausa con música?", "Una pausa in musica?"},
      {"Play something?", "¿Tocamos?", "Si suona?"},
      {"A break and two chords", "Pausa, y dos acordes", "Pausa, e due accordi"},
      {"The break sounds better", "La pausa suena mejor", "La pausa suona meglio"},
      {"The stand takes no break", "El atril no hace pausa", "Lo spartito non fa pausa"},
      {"A quick song?", "¿Una canción rápida?", "Un brano veloce?"},
      {"Which song today?", "¿Qué canción hoy?", "Quale brano oggi?"},
      {"One chord leads to another", "Un acorde llama al otro", "Un accordo tira l'altro"},
      {"Try a new song", "Prueba una canción nueva", "Prova un brano nuovo"},
      {"A good moment", "El momento es bueno", "Il momento è buono"},
      {"An interlude", "Un interludio", "Un intermezzo"},
      {"One note at a time", "Una nota a la vez", "Una nota alla volta"},
      {"By ear, if you like", "De oído, si quieres", "A orecchio, se vuoi"}}},
    {{{"Good afternoon", "Buenas tardes", "Buon pomeriggio"},
      {"An afternoon rehearsal?", "¿Tarde de ensayo?", "Pomeriggio di prove?"},
      {"Your repertoire awaits", "El repertorio te espera", "Il repertorio ti aspetta"},
      {"Back to playing?", "¿Volvemos a tocar?", "Si torna a suonare?"},
      {"Room for two chords", "Hay sitio para dos acordes", "Due accordi ci stanno"},
      {"One song before evening", "Una canción antes de la noche", "Un brano prima di sera"},
      {"There is time for a song", "Hay tiempo para una canción", "C'è tempo per un brano"},
      {"An afternoon of music", "Tarde de música", "Pomeriggio in musica"},
      {"You set the tempo", "El tempo lo marcas tú", "Il tempo lo detti tu"},
      {"What are you playing?", "¿Qué tocamos?", "Che si suona?"},
      {"The afternoon is yours", "La tarde es tuya", "Il pomeriggio è tuo"},
      {"A quiet session", "Una sesión tranquila", "Una sessione tranquilla"},
      {"Scales or songs?", "¿Escalas o canciones?", "Scale o canzoni?"},
      {"Take the time you need", "Tómate el tiempo que necesites", "Prendi il tempo che serve"}}},
    {{{"Good evening", "Buenas noches", "Buonasera"},
      {"Playing tonight?", "¿Tocamos esta noche?", "Stasera si suona?"},
      {"The evening is yours", "La velada es tuya", "La sera è tua"},
      {"Which set tonight?", "¿Qué repertorio esta noche?", "Che repertorio stasera?"},
      {"Rehearsing tonight?", "¿Ensayamos esta noche?", "Buonasera, si prova?"},
      {"Good hours for playing", "Las mejores horas para tocar", "Le ore buone per suonare"},
      {"An evening of music", "Velada de música", "Sera di musica"},
      {"An evening to rehearse", "Una noche para ensayar", "Una sera per provare"},
      {"The evening brings music", "La noche trae música", "La sera porta musica"},
      {"No rush tonight", "Sin prisa, esta noche", "Senza fretta, stasera"},
      {"Choose what to play", "Elige qué tocar", "Scegli cosa suonare"},
      {"No rush to stop playing", "Sin prisa por dejar de tocar", "Nessuna fretta di smettere"},
      {"Just for you", "Solo para ti", "Solo per te"},
      {"Your stand is ready", "El atril está abierto", "Il tuo spartito è aperto"}}},
    {{{"A night session", "Sesión nocturna", "Sessione notturna"},
      {"The notes do not sleep", "Las notas no duermen", "Le note non dormono"},
      {"Keep it soft", "De puntillas", "In punta di dita"},
      {"The night is quiet", "La noche está en silencio", "La notte è silenziosa"},
      {"Still up?", "¿Aún sin dormir?", "Ancora in piedi?"},
      {"Good night, almost", "Casi hora de dormir", "Buonanotte, o quasi"},
      {"One last note", "Una última nota", "Un'ultima nota"},
      {"Silence makes it clear", "El silencio amplifica", "Il silenzio amplifica"},
      {"A night of music", "Noche de música", "Notte di musica"},
      {"Music, lights low", "Música a media luz", "Musica a luci basse"},
      {"Just you and the music", "Solo tú y el instrumento", "Solo tu e lo strumento"},
      {"One song before bed", "Una canción y a la cama", "Un brano e poi a letto"},
      {"Sotto voce", "A media voz", "Sottovoce"},
      {"One more time around", "Otra vuelta más", "Ancora un giro"}}},
    {{{"While everyone sleeps", "Mientras todos duermen", "Mentre tutti dormono"},
      {"Dawn is far away", "El alba queda lejos", "L'alba è lontana"},
      {"Dark outside, music here", "Fuera oscuro, aquí música", "Fuori buio, qui musica"},
      {"All quiet, except you", "Todo calla, menos tú", "Tutto tace, tranne te"},
      {"Still here?", "¿Aún por aquí?", "Ancora qui?"},
      {"One last note, really", "Una última nota, de verdad", "Un'ultima nota, davvero"},
      {"The world sleeps, not you", "El mundo duerme, tú no", "Il mondo dorme, tu no"},
      {"Deep in the night", "Noche cerrada", "Notte fonda"},
      {"Sleep can wait", "El sueño puede esperar", "Il sonno può aspettare"},
      {"Just you and the dark", "Solo tú y la oscuridad", "Solo tu e il buio"},
      {"The night is all yours", "La noche es toda tuya", "La notte è tutta tua"},
      {"The dark is listening", "La oscuridad escucha", "Il buio ascolta"},
      {"Lights out, music on", "A luces apagadas", "A luci spente"},
      {"The dark never sings flat", "La oscuridad no desafina", "Il buio non stona"}}},
}};

// Compares the whole name: "es" gives Spanish, while "es_MX" falls through to English like any
// other name.
std::string choose(std::string_view l, const Tri& t) {
    if (l == "es") return t.es;
    if (l == "it") return t.it;
    return t.en;
}

// Uses the process's time zone and the clock rules in force at that moment, so a summer and a
// winter time can get different offsets. Fractions of a second are lost, which does not matter to
// the date and hour read from the result.
std::tm localTm(WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm;
}

// Moves the caller's state on and returns a scrambled copy of it, so a second call with the same
// variable gives another number. Unsigned arithmetic wraps around by definition, which keeps the
// result equal everywhere. The mixing spreads the small difference between two neighbouring dates
// over all bits; without it the greetings would simply follow one another day by day.
std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// Each test relies on the ones before it and so needs only an upper bound: 11 fails the first two
// and stops at 14, as midday. The deep night is the last period in the enum but comes first here,
// since its hours open the day.
GreetingPeriod greetingPeriodOfHour(int hour) {
    if (hour <= 5) return GreetingPeriod::deepNight;
    if (hour <= 10) return GreetingPeriod::morning;
    if (hour <= 14) return GreetingPeriod::midday;
    if (hour <= 17) return GreetingPeriod::afternoon;
    if (hour <= 21) return GreetingPeriod::evening;
    return GreetingPeriod::night;
}

LocalDate localDateOf(WallTime time) {
    const std::tm tm = localTm(time);
    // std::tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

int localHourOf(WallTime time) { return localTm(time).tm_hour; }

int greetingIndexForDate(const LocalDate& date, GreetingPeriod period) {
    // For 5 March 2024 in the evening, period 3, this is 20240000 + 300 + 5 + 30000000 = 50240305.
    // One period weighs as much as a thousand years, so the periods of one day, or of dates in the
    // same few centuries, do not share a seed.
    std::uint64_t state = static_cast<std::uint64_t>(date.year) * 10000u + static_cast<std::uint64_t>(date.month) * 100u +
                          static_cast<std::uint64_t>(date.day) + static_cast<std::uint64_t>(period) * 10000000u;
    // The remainder lies between 0 and 13, so the cast to int loses nothing.
    return static_cast<int>(splitMix64(state) % kGreetingsPerPeriod);
}

// Every period lies within one date, so the pick cannot change halfway through it: 23:30 takes the
// old date with night, 00:30 the new date with deepNight.
int greetingIndexForDate(WallTime time, GreetingPeriod period) {
    return greetingIndexForDate(localDateOf(time), period);
}

std::string greetingText(std::string_view localeName, GreetingPeriod period, int index) {
    const auto& row = kGreetings[static_cast<std::size_t>(period)];
    // An index of 14 wraps to 0. A negative one would stay negative and become a huge offset in
    // the cast, so callers pass zero or more.
    return choose(localeName, row[static_cast<std::size_t>(index % kGreetingsPerPeriod)]);
}

// Negative when `later` falls on an earlier date. From 23:50 on 4 March to 00:10 on 5 March the
// result is 1, although only twenty minutes went by.
int calendarDaysAgo(WallTime earlier, WallTime later) {
    using namespace std::chrono;
    const LocalDate a = localDateOf(earlier), b = localDateOf(later);
    // Civil dates, not elapsed hours: a day with a clock change is one day.
    const sys_days da = year_month_day{year{a.year}, month{static_cast<unsigned>(a.month)}, day{static_cast<unsigned>(a.day)}};
    const sys_days db = year_month_day{year{b.year}, month{static_cast<unsigned>(b.month)}, day{static_cast<unsigned>(b.day)}};
    // Both sides are day counts by now, with month lengths and leap years settled: 28 February to
    // 1 March 2024 gives 2.
    return static_cast<int>((db - da).count());
}

// Zero days or fewer is today, 1 is yesterday, 2 to 7 is within the week, and 8 is the first older
// one.
ResumeRecency resumeRecency(WallTime time, WallTime now) {
    const int d = calendarDaysAgo(time, now);
    if (d <= 0) return ResumeRecency::today;
    if (d == 1) return ResumeRecency::yesterday;
    if (d <= 7) return ResumeRecency::withinWeek;
    return ResumeRecency::older;
}

std::string resumeRelativeLabel(std::string_view l, WallTime time, WallTime now) {
    // The hour is that of the opening, not of now: a song opened at 9:00 still reads "this
    // morning" at 20:00.
    const GreetingPeriod period = greetingPeriodOfHour(localHourOf(time));
    const bool morning = period == GreetingPeriod::morning;
    // Midday has no wording of its own, so 11:30 reads as afternoon. Night and deepNight set none
    // of the three flags and take the last return of their case.
    const bool afternoon = period == GreetingPeriod::midday || period == GreetingPeriod::afternoon;
    const bool evening = period == GreetingPeriod::evening;
    switch (resumeRecency(time, now)) {
        case ResumeRecency::today:
            if (morning) return choose(l, {"this morning", "esta mañana", "stamattina"});
            if (afternoon) return choose(l, {"this afternoon", "esta tarde", "oggi pomeriggio"});
            if (evening) return choose(l, {"this evening", "esta noche", "stasera"});
            return choose(l, {"tonight", "esta noche", "stanotte"});
        case ResumeRecency::yesterday:
            if (morning) return choose(l, {"yesterday morning", "ayer por la mañana", "ieri mattina"});
            if (afternoon) return choose(l, {"yesterday afternoon", "ayer por la tarde", "ieri pomeriggio"});
            if (evening) return choose(l, {"yesterday evening", "ayer por la noche", "ieri sera"});
            return choose(l, {"yesterday night", "anoche", "ieri notte"});
        case ResumeRecency::withinWeek: {
            // Only 2 to 7 can arrive here, so the plural fits in each language.
            const int d = calendarDaysAgo(time, now);
            if (l == "es") return fmt::format("hace {} días", d);
            if (l == "it") return fmt::format("{} giorni fa", d);
            return fmt::format("{} days ago", d);
        }
        case ResumeRecency::older: {
            const LocalDate date = localDateOf(time);
            // Day before month in all three languages, both padded to two digits.
            std::string label = fmt::format("{:02}/{:02}", date.day, date.month);
            // The year appears only when it differs from the current one: on 10 January 2025, a
            // song opened on 20 December 2024 reads "20/12/2024".
            if (date.year != localDateOf(now).year) label += fmt::format("/{:04}", date.year);
            return label;
        }
    }
    // The switch returns for each named recency; this line only gives the function a value on the
    // remaining path.
    return {};
}

}  // namespace bramet
