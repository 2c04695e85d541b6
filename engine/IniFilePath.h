#pragma once
// The path of an INI file, for the platform's profile-string calls.

class IniFilePath {
public:
    // Null name: the program's own path with its extension replaced by "ini".
    // A name holding '\', '/' or ':' is used as it stands. Any other name is
    // joined to the current directory. Longer results are cut to 259 characters.
    explicit IniFilePath(const char* name);
    virtual ~IniFilePath() = default;

    const char* Path() const { return path_; }

private:
    char path_[260] = {};
};
