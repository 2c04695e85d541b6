#pragma once
// RIFF WAVE files of 16-bit mono PCM, the only kind the encoder takes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct WavSound {
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples;
};

// False with a sentence saying what is wrong when the bytes are not a 16-bit
// mono PCM WAVE file. An odd last data byte, half a sample, is dropped.
bool ParseWav(std::span<const uint8_t> bytes, WavSound& sound, std::string& error);

std::vector<uint8_t> BuildWav(std::span<const int16_t> samples, uint32_t sampleRate);
