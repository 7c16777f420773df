// Writes small dBase III tables (and their .dbt memo files) byte by byte,
// independently of the engine, so that tests start from files laid out
// exactly as other programs write them.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace quillon::testing {

struct TestField {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

struct TestRecord {
  std::vector<std::string> values;  // field texts as stored; padded to the field length here
  bool deleted = false;
};

// Memo texts go into the .dbt and their block numbers into the M fields:
// for a memo field the record's value is the memo text itself ("" = none).
inline void WriteTestTable(const std::string& path, const std::vector<TestField>& fields,
                           const std::vector<TestRecord>& records) {
  bool has_memo = false;
  int record_length = 1;
  for (const auto& f : fields) {
    has_memo |= f.type == 'M';
    record_length += f.length;
  }
  const int header_length = 32 * static_cast<int>(fields.size()) + 33;
  std::string header(32, '\0');
  header[0] = static_cast<char>(has_memo ? 0x83 : 0x03);
  header[1] = 124;  // 2024
  header[2] = 1;
  header[3] = 31;
  const uint32_t count = static_cast<uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  header[8] = static_cast<char>(header_length & 0xFF);
  header[9] = static_cast<char>(header_length >> 8);
  header[10] = static_cast<char>(record_length & 0xFF);
  header[11] = static_cast<char>(record_length >> 8);
  for (const auto& f : fields) {
    std::string d(32, '\0');
    for (size_t i = 0; i < f.name.size() && i < 10; ++i) d[i] = f.name[i];
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    header += d;
  }
  header += '\x0D';

  std::string memo_file;
  if (has_memo) memo_file.assign(512, '\0');
  std::string body;
  for (const auto& r : records) {
    body += r.deleted ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string value = i < r.values.size() ? r.values[i] : "";
      if (fields[i].type == 'M') {
        if (value.empty()) {
          value = std::string(10, ' ');
        } else {
          size_t block = memo_file.size() / 512;
          memo_file += value + "\x1A\x1A";
          memo_file.resize((memo_file.size() + 511) / 512 * 512, '\0');
          std::string digits = std::to_string(block);
          value = std::string(10 - digits.size(), ' ') + digits;
        }
      }
      value.resize(fields[i].length, ' ');
      body += value;
    }
  }
  body += '\x1A';
  std::ofstream(path, std::ios::binary) << header << body;
  if (has_memo) {
    uint32_t next = static_cast<uint32_t>(memo_file.size() / 512);
    for (int i = 0; i < 4; ++i) memo_file[i] = static_cast<char>((next >> (8 * i)) & 0xFF);
    memo_file[16] = 3;
    std::string dbt = path.substr(0, path.size() - 4) + ".dbt";
    std::ofstream(dbt, std::ios::binary) << memo_file;
  }
}

}  // namespace quillon::testing
