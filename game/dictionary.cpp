// The dictionary: loading the 26 word files and looking a word up.
//
// A word file holds one word a line, three or four lower-case letters, with
// LF or CR LF line ends; the last line may lack its line end. The loader reads
// a file character by character, so no line, however long, can overrun a
// buffer: a line that is not exactly three or four lower-case letters (a blank
// line, a longer or shorter one, capitals, other bytes) is skipped, and lines
// after the 350th word of a file are skipped too. A short or truncated file
// simply gives the words it holds; a read error ends that file's words as its
// end would, and so does its first megabyte: a word file holds at most 350
// lines of a few bytes, and a file that never ends (a device linked under
// its name, say) must not keep the start-up reading.
#include "game/dictionary.h"

#include <cstdio>
#include <cstring>

#include "game/startup.h"
#include "game/status.h"
#include "platform/dos/files.h"
#include "platform/fortify/fortify.h"
#include "platform/program_variables.h"

namespace qlx {

QLX_VAR(dictionary*, worddata, nullptr);

namespace {

constexpr int WORDTEMP_SIZE = 5;
constexpr long MAX_FILE_BYTES = 1L << 20;

char* obtain_wordtemp() { return static_cast<char*>(Fortify_malloc(WORDTEMP_SIZE)); }

bool is_lower(int c) { return c >= 'a' && c <= 'z'; }

// The next character of f, or EOF once left characters have been read.
int next_char(FILE* f, long& left)
{
    if (left <= 0) return EOF;
    --left;
    return std::fgetc(f);
}

// Reads the next line of f into wordtemp when it is a word of three or four
// lower-case letters. Returns 1 for a word, 0 for a line that is skipped and
// -1 when nothing more can be read (left: what may still be read of f).
int read_line(FILE* f, char* wordtemp, long& left)
{
    int len = 0; // characters of the line seen, line end excluded
    bool valid = true;
    int pending_cr = 0; // a CR waits to be judged: line end when LF follows
    std::memset(wordtemp, 0, WORDTEMP_SIZE);
    int c = next_char(f, left);
    if (c == EOF) return -1;
    for (; c != EOF && c != '\n'; c = next_char(f, left)) {
        if (pending_cr) { // a CR inside the line
            valid = false;
            pending_cr = 0;
        }
        if (c == '\r') {
            pending_cr = 1;
            continue;
        }
        if (len < 4 && is_lower(c))
            wordtemp[len] = static_cast<char>(c);
        else
            valid = false;
        ++len;
    }
    // A CR just before the end of the file ends the line like a CR LF.
    if (!valid || len < 3) return 0;
    wordtemp[len] = '\0';
    return 1;
}

} // namespace

void resetdictionary()
{
    for (int n = 0; n < 26; ++n) std::memset(worddata[n].word, 0, sizeof worddata[n].word);
}

void load_dictionary()
{
    char* wordtemp = obtain_wordtemp();
    if (wordtemp == nullptr) fatal("Wordtemp initialization failed");
    std::memset(wordtemp, 0, 4);

    for (int n = 1; n <= 26; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "d%d.dat", n);
        std::FILE* f = dos::open_read(name);
        if (f == nullptr) {
            Fortify_free(wordtemp);
            char message[80];
            std::snprintf(message, sizeof message, "Something happened during the dictionary read, file %s\n", name);
            fatal(message);
        }
        dictionary& record = worddata[n - 1];
        int16_t count = 0;
        long left = MAX_FILE_BYTES;
        for (;;) {
            const int got = read_line(f, wordtemp, left);
            if (got < 0) break;
            if (got == 0 || count >= MAXWORDS) continue;
            std::memcpy(record.word[count], wordtemp, WORDTEMP_SIZE);
            ++count;
            Fortify_free(wordtemp);
            wordtemp = obtain_wordtemp();
            if (wordtemp == nullptr) {
                std::fclose(f);
                fatal("This sucks-wordtemp reinitialization failed");
            }
        }
        record.numwords = count;
        std::fclose(f);
    }
    Fortify_free(wordtemp);
}

int16_t check_word(const char* checkword)
{
    const int index = (static_cast<unsigned char>(checkword[0]) & ~0x20) - 'A';
    if (index < 0 || index > 25) return 0;
    const dictionary& record = worddata[index];
    for (int i = 0; i < record.numwords && i < MAXWORDS; ++i) {
        if (std::strncmp(checkword, record.word[i], WORDTEMP_SIZE) == 0) {
            creditword(checkword);
            return 1;
        }
    }
    return 0;
}

} // namespace qlx
