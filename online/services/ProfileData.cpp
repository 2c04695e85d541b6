/*
 * Packs profile fields into type-length records and fills three process-wide lookup lists of
 * countries, age ranges and states. The first ProfileData built, or a direct LoadReferenceLists
 * call, fills the lists once; each comes from its text file if that opens, otherwise from the
 * arrays below. File bytes pass through a Cursor, driven by ReadNumberedList or ReadWordList, into
 * the maps that the static getters hand out by reference. The getters load nothing themselves, so
 * a load has to come first.
 */
#include "online/services/ProfileData.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "online/core/QenAPICore.h"
#include "platform/files.h"

namespace QenAPI {

namespace {

struct Lists {
    std::map<uint16_t, std::string> countries;
    std::map<uint16_t, std::string> ageRanges;
    std::map<std::u16string, std::string> states;
};

// A function-local static is built at the first call, so the maps exist even when another file's
// static initialiser asks for them early.
Lists& TheLists() {
    static Lists lists;
    return lists;
}
// Guards the one fill of the lists; threads that arrive during it wait until the maps are
// complete.
std::once_flag gLoadOnce;

// Position gives the code, starting at 2: UNDER 13 is 2 and 55+ is 8. Inserting or reordering
// labels shifts the codes.
const char* const kAgeRanges[] = {"UNDER 13", "13-17", "18-24", "25-34", "35-44", "45-54", "55+"};

// The abbreviation comes first because it becomes the map key; the second text is stored under it.
const char* const kStates[][2] = {
    {"AL", "ALABAMA"}, {"AK", "ALASKA"}, {"AZ", "ARIZONA"}, {"AR", "ARKANSAS"}, {"CA", "CALIFORNIA"},
    {"CO", "COLORADO"}, {"CT", "CONNECTICUT"}, {"DE", "DELAWARE"}, {"DC", "DISTRICT OF COLUMBIA"},
    {"FL", "FLORIDA"}, {"GA", "GEORGIA"}, {"GU", "GUAM "}, {"HI", "HAWAII"}, {"ID", "IDAHO"}, {"IL", "ILLINOIS"},
    {"IN", "INDIANA"}, {"IA", "IOWA"}, {"KS", "KANSAS"}, {"KY", "KENTUCKY"}, {"LA", "LOUISIANA"}, {"ME", "MAINE"},
    {"MD", "MARYLAND"}, {"MA", "MASSACHUSETTS"}, {"MI", "MICHIGAN"}, {"MN", "MINNESOTA"}, {"MS", "MISSISSIPPI"},
    {"MO", "MISSOURI"}, {"MT", "MONTANA"}, {"NE", "NEBRASKA"}, {"NV", "NEVADA"}, {"NH", "NEW HAMPSHIRE"},
    {"NJ", "NEW JERSEY"}, {"NM", "NEW MEXICO"}, {"NY", "NEW YORK"}, {"NC", "NORTH CAROLINA"},
    {"ND", "NORTH DAKOTA"}, {"OH", "OHIO"}, {"OK", "OKLAHOMA"}, {"OR", "OREGON"}, {"PA", "PENNSYLVANIA"},
    {"PR", "PUERTO RICO"}, {"RI", "RHODE ISLAND"}, {"SC", "SOUTH CAROLINA"}, {"SD", "SOUTH DAKOTA"},
    {"TN", "TENNESSEE"}, {"TX", "TEXAS"}, {"UT", "UTAH"}, {"VT", "VERMONT"}, {"VI", "VIRGIN ISLANDS"},
    {"VA", "VIRGINIA"}, {"WA", "WASHINGTON"}, {"WV", "WEST VIRGINIA"}, {"WI", "WISCONSIN"}, {"WY", "WYOMING"},
};

// From code 37 upwards; 259 is skipped.
const char* const kCountries[] = {
    "AFGHANISTAN", "ALBANIA", "ALGERIA", "AMERICAN SAMOA", "ANDORRA", "ANGOLA", "ANGUILLA", "ANTARCTICA",
    "ANTIGUA AND BARBUDA", "ARGENTINA", "ARMENIA", "ARUBA", "AUSTRALIA", "AUSTRIA", "AZERBAIJAN", "BAHAMAS",
    "BAHRAIN", "BANGLADESH", "BARBADOS", "BELARUS", "BELGIUM", "BELIZE", "BENIN", "BERMUDA", "BHUTAN", "BOLIVIA",
    "BOSNIA AND HERZEGOWINA", "BOTSWANA", "BOUVET ISLAND", "BRAZIL", "BRITISH INDIAN OCEAN TERRITORY",
    "BRUNEI DARUSSALAM", "BULGARIA", "BURKINA FASO", "BURUNDI", "CAMBODIA", "CAMEROON", "CANADA", "CAPE VERDE",
    "CAYMAN ISLANDS", "CENTRAL AFRICAN REPUBLIC", "CHAD", "CHILE", "CHINA", "CHRISTMAS ISLAND",
    "COCOS (KEELING) ISLANDS", "COLOMBIA", "COMOROS", "CONGO", "COOK ISLANDS", "COSTA RICA", "COTE D'IVOIRE",
    "CROATIA (local name: Hrvatska)", "CUBA", "CYPRUS", "CZECH REPUBLIC", "DENMARK", "DJIBOUTI", "DOMINICA",
    "DOMINICAN REPUBLIC", "EAST TIMOR", "ECUADOR", "EGYPT", "EL SALVADOR", "EQUATORIAL GUINEA", "ERITREA",
    "ESTONIA", "ETHIOPIA", "FALKLAND ISLANDS (MALVINAS)", "FAROE ISLANDS", "FIJI", "FINLAND", "FRANCE",
    "FRANCE, METROPOLITAN", "FRENCH GUIANA", "FRENCH POLYNESIA", "FRENCH SOUTHERN TERRITORIES", "GABON", "GAMBIA",
    "GEORGIA", "GERMANY", "GHANA", "GIBRALTAR", "GREECE", "GREENLAND", "GRENADA", "GUADELOUPE", "GUAM",
    "GUATEMALA", "GUINEA", "GUINEA-BISSAU", "GUYANA", "HAITI", "HEARD AND MC DONALD ISLANDS", "HONDURAS",
    "HONG KONG", "HUNGARY", "ICELAND", "INDIA", "INDONESIA", "IRAN (ISLAMIC REPUBLIC OF)", "IRAQ", "IRELAND",
    "ISRAEL", "ITALY", "JAMAICA", "JAPAN", "JORDAN", "KAZAKHSTAN", "KENYA", "KIRIBATI",
    "KOREA, DEMOCRATIC PEOPLE'S REPUBLIC OF", "KOREA, REPUBLIC OF", "KUWAIT", "KYRGYZSTAN",
    "LAO PEOPLE'S DEMOCRATIC REPUBLIC", "LATVIA", "LEBANON", "LESOTHO", "LIBERIA", "LIBYAN ARAB JAMAHIRIYA",
    "LIECHTENSTEIN", "LITHUANIA", "LUXEMBOURG", "MACAU", "MACEDONIA, THE FORMER YUGOSLAV REPUBLIC OF", "MADAGASCAR",
    "MALAWI", "MALAYSIA", "MALDIVES", "MALI", "MALTA", "MARSHALL ISLANDS", "MARTINIQUE", "MAURITANIA", "MAURITIUS",
    "MAYOTTE", "MEXICO", "MICRONESIA, FEDERATED STATES OF", "MOLDOVA, REPUBLIC OF", "MONACO", "MONGOLIA",
    "MONTSERRAT", "MOROCCO", "MOZAMBIQUE", "MYANMAR", "NAMIBIA", "NAURU", "NEPAL", "NETHERLANDS",
    "NETHERLANDS ANTILLES", "NEW CALEDONIA", "NEW ZEALAND", "NICARAGUA", "NIGER", "NIGERIA", "NIUE",
    "NORFOLK ISLAND", "NORTHERN MARIANA ISLANDS", "NORWAY", "OMAN", "PAKISTAN", "PALAU", "PANAMA",
    "PAPUA NEW GUINEA", "PARAGUAY", "PERU", "PHILIPPINES", "PITCAIRN", "POLAND", "PORTUGAL", "PUERTO RICO", "QATAR",
    "REUNION", "ROMANIA", "RUSSIAN FEDERATION", "RWANDA", "SAINT KITTS AND NEVIS", "SAINT LUCIA",
    "SAINT VINCENT AND THE GRENADINES", "SAMOA", "SAN MARINO", "SAO TOME AND PRINCIPE", "SAUDI ARABIA", "SENEGAL",
    "SEYCHELLES", "SIERRA LEONE", "SINGAPORE", "SLOVAKIA (Slovak Republic)", "SLOVENIA", "SOLOMON ISLANDS",
    "SOMALIA", "SOUTH AFRICA", "SOUTH GEORGIA AND THE SOUTH SANDWICH ISLANDS", "SPAIN", "SRI LANKA", "ST. HELENA",
    "ST. PIERRE AND MIQUELON", "SUDAN", "SURINAME", "SVALBARD AND JAN MAYEN ISLANDS", "SWAZILAND", "SWEDEN",
    "SWITZERLAND", "SYRIAN ARAB REPUBLIC", "TAIWAN, PROVINCE OF CHINA", "TAJIKISTAN", "TANZANIA, UNITED REPUBLIC OF",
    "THAILAND", "TOGO", "TOKELAU", "TONGA", "TRINIDAD AND TOBAGO", "TUNISIA", "TURKEY", "TURKMENISTAN",
    "TURKS AND CAICOS ISLANDS", "TUVALU", "UGANDA", "UKRAINE", "UNITED ARAB EMIRATES", "UNITED KINGDOM",
    "UNITED STATES MINOR OUTLYING ISLANDS", "URUGUAY", "UZBEKISTAN", "VANUATU", "VATICAN CITY STATE (HOLY SEE)",
    "VENEZUELA", "VIET NAM", "VIRGIN ISLANDS (BRITISH)", "VIRGIN ISLANDS (U.S.)", "WALLIS AND FUTUNA ISLANDS",
    "WESTERN SAHARA", "YEMEN", "YUGOSLAVIA", "ZAIRE", "ZAMBIA", "ZIMBABWE",
};

// std::isspace is undefined for negative values other than EOF, so bytes above 127 must go through
// unsigned char where char is signed.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A cursor over a file's bytes that reads the way the list formats ask.
class Cursor {
public:
    Cursor(const char* data, size_t size) : data_(data), size_(size) {}
    void SkipSpace() {
        while (at_ < size_ && IsSpace(data_[at_]))
            ++at_;
    }
    // A decimal number with an optional sign; false when none stands here.
    bool Number(long& out) {
        // Works on a copy of the position, so a failed read, such as a sign with no digit after
        // it, leaves the cursor where it was.
        size_t at = at_;
        bool negative = false;
        if (at < size_ && (data_[at] == '+' || data_[at] == '-')) negative = data_[at++] == '-';
        const size_t digits = at;
        unsigned long value = 0;
        while (at < size_ && std::isdigit(static_cast<unsigned char>(data_[at]))) {
            value = value * 10 + static_cast<unsigned long>(data_[at] - '0');
            // Gives the same result whether unsigned long has 32 or 64 bits: 4294967297 ends as 1
            // on both.
            value &= 0xFFFFFFFFul; // as a 32-bit number would wrap
            ++at;
        }
        if (at == digits) return false;
        at_ = at;
        out = negative ? -static_cast<long>(value) : static_cast<long>(value);
        return true;
    }
    // Characters up to white space, cut at the bound (the rest of the word is skipped).
    bool Word(std::string& out) {
        out.clear();
        while (at_ < size_ && !IsSpace(data_[at_])) {
            // The cursor still moves over characters past the bound, so the tail of an overlong
            // word is not read as the entry's text.
            if (out.size() < ProfileData::kMaxText) out.push_back(data_[at_]);
            ++at_;
        }
        return !out.empty();
    }
    // The rest of the line, not empty, cut at the bound; the line end stays.
    bool Rest(std::string& out) {
        out.clear();
        const size_t start = at_;
        // Blanks in front are not kept, so they do not count against the bound.
        while (at_ < size_ && data_[at_] != '\n' && IsSpace(data_[at_]))
            ++at_;
        // Stopping before the newline leaves it to the next SkipSpace. A carriage return in front
        // of it goes into the text and is trimmed by the callers.
        while (at_ < size_ && data_[at_] != '\n') {
            if (out.size() < ProfileData::kMaxText) out.push_back(data_[at_]);
            ++at_;
        }
        // Progress is measured from before the blanks, so a code followed by blanks alone is an
        // entry with an empty text, while a code directly followed by the newline is refused.
        return at_ > start;
    }

private:
    const char* data_;
    size_t size_;
    size_t at_ = 0;
};

// Cuts white space at both ends; for text that is all blanks, first meets last and the result is
// empty.
std::string Trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// False when the file does not open.
bool ReadListFile(const char* name, std::string& out) {
    // Binary mode leaves carriage returns in the text; IsSpace covers them, so the parsers treat
    // them as white space.
    FILE* file = plat::OpenFile(QenAPICore::GetFileDirectory() + name, "rb");
    if (!file) return false;
    char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
        out.append(piece, got);
    std::fclose(file);
    return true;
}

} // namespace

ProfileData::ProfileData() {
    LoadReferenceLists();
}

// An id of 0 means no blob: Pack then leaves the field out even if a buffer was given. The buffer
// is held, not copied, so Pack sends its contents as they are at that time.
void ProfileData::SetBlob(uint16_t id, SmartPtr<ByteBuffer> blob) {
    blobId_ = id;
    blob_ = std::move(blob);
}

// Writes the flags in ascending id order, then the blob, then the fixed field, which goes into
// every pack. The result counts fields, not bytes: two flags and a blob give 4, an empty profile
// gives 1. withValues changes only the flag fields.
uint16_t ProfileData::Pack(WriteBuffer& out, bool withValues) const {
    uint16_t count = 0;
    for (const auto& [id, value] : flags_) {
        out.AppendShort(1);
        // The length covers what follows it: 2 bytes of id, plus 1 for the value when it is sent.
        out.AppendShort(withValues ? 3 : 2);
        out.AppendShort(id);
        if (withValues) out.AppendBool(value);
        ++count;
    }
    // A set id with a null or empty blob still produces a field, of length 2 with just the id.
    if (blobId_ != 0) {
        const uint32_t length = blob_ ? blob_->GetLength() : 0;
        out.AppendShort(2);
        // The added 2 counts the id, so a 10-byte blob is announced as 12.
        out.AppendShort(static_cast<uint16_t>(length + 2));
        out.AppendShort(blobId_);
        if (length) out.AppendBytes(blob_->GetData(), length);
        ++count;
    }
    // Length 4 is the two single bytes plus the u16 below; changing the size of these members
    // means changing it too.
    out.AppendShort(3);
    out.AppendShort(4);
    out.AppendByte(fixed1_);
    out.AppendByte(fixed2_);
    out.AppendShort(fixed3_);
    return ++count;
}

// Adds entries until the input ends or an entry does not fit the format. What was read before that
// point stays in the map, and nothing after it is read.
void ProfileData::ReadNumberedList(const char* data, size_t size, std::map<uint16_t, std::string>& out) {
    Cursor cursor(data, size);
    std::string rest;
    for (;;) {
        cursor.SkipSpace();
        long code;
        if (!cursor.Number(code) || !cursor.Rest(rest)) return;
        // The cast keeps the low 16 bits, so 65537 is stored as 1. emplace does not overwrite, so
        // the first of two entries with the same code wins.
        out.emplace(static_cast<uint16_t>(code), Trimmed(rest));
    }
}

// The same loop with a word as the key: "CA CALIFORNIA" gives the key CA and the text CALIFORNIA.
void ProfileData::ReadWordList(const char* data, size_t size, std::map<std::u16string, std::string>& out) {
    Cursor cursor(data, size);
    std::string word, rest;
    for (;;) {
        cursor.SkipSpace();
        if (!cursor.Word(word) || !cursor.Rest(rest)) return;
        std::u16string key;
        // Each byte becomes one UTF-16 unit of the same value, with no decoding; unsigned char
        // keeps 0xE9 from turning into 0xFFE9.
        for (char c : word)
            key.push_back(static_cast<unsigned char>(c));
        out.emplace(std::move(key), Trimmed(rest));
    }
}

// Chooses between file and built-in copy for each list separately. A file that opens but holds no
// entries leaves its list empty, because only a failed open brings in the built-in copy.
void ProfileData::LoadReferenceLists() {
    std::call_once(gLoadOnce, [] {
        Lists& lists = TheLists();
        std::string text;
        if (ReadListFile("_qencountries.txt", text)) {
            ReadNumberedList(text.data(), text.size(), lists.countries);
        } else {
            lists.countries.emplace(0, "UnSpecified");
            lists.countries.emplace(1, "UNITED STATES OF AMERICA");
            uint16_t code = 37;
            for (const char* name : kCountries) {
                // Counting names from 0, entry 221 gets code 258 and entry 222 gets 260.
                if (code == 259) ++code;
                lists.countries.emplace(code++, name);
            }
        }
        // ReadListFile appends, so without this the country text would be parsed again as age
        // ranges.
        text.clear();
        if (ReadListFile("_qenagerange.txt", text)) {
            ReadNumberedList(text.data(), text.size(), lists.ageRanges);
        } else {
            uint16_t code = 2;
            for (const char* label : kAgeRanges)
                lists.ageRanges.emplace(code++, label);
        }
        text.clear();
        if (ReadListFile("_qenstateabbrev.txt", text)) {
            ReadWordList(text.data(), text.size(), lists.states);
        } else {
            for (const auto& row : kStates) {
                std::u16string key;
                for (const char* c = row[0]; *c; ++c)
                    key.push_back(static_cast<unsigned char>(*c));
                lists.states.emplace(std::move(key), row[1]);
            }
        }
    });
}

// Empty before the load. After it, nothing in this code changes the map, so it is read without a
// lock.
const std::map<uint16_t, std::string>& ProfileData::Countries() {
    return TheLists().countries;
}
const std::map<uint16_t, std::string>& ProfileData::AgeRanges() {
    return TheLists().ageRanges;
}
// Lookups compare keys exactly, so "ca" does not find the built-in "CA".
const std::map<std::u16string, std::string>& ProfileData::States() {
    return TheLists().states;
}

} // namespace QenAPI
