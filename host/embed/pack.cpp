// ulma-pack: packs folders into the Brotli asset table the host embeds.
//
//   ulma-pack --out TABLE --depfile DEP [--cache DIR] ROOT=/PREFIX/ [?ROOT=/PREFIX/] ...
//
// A root written with a leading "?" is optional: packed when it exists, skipped otherwise.
// Text is compressed at the highest quality (cached by content hash, since that is the slow
// part), media at a low one: they do not shrink and the generated set is large. The depfile names
// every file and every folder read, so the build repacks when anything under a root changes.
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <unistd.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../assets.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kTextQuality = 11;
constexpr int kMediaQuality = 1;

struct Item {
  std::string key;
  fs::path file;
  std::vector<std::uint8_t> packed;
  std::uint64_t size = 0;
  std::string script_hash;  // for scripts only
  std::string cache_name;   // for cached entries
  std::string error;
};

bool read_file(const fs::path& p, std::vector<std::uint8_t>& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto n = in.tellg();
  if (n < 0) return false;
  in.seekg(0);
  out.resize(static_cast<std::size_t>(n));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), n)) || n == 0;
}

bool write_file(const fs::path& p, const void* data, std::size_t n) {
  const fs::path tmp = p.string() + "." + std::to_string(::getpid()) + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  return !ec;
}

std::vector<std::uint8_t> sha256(const std::vector<std::uint8_t>& bytes) {
  GChecksum* c = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(c, bytes.data(), static_cast<gssize>(bytes.size()));
  std::vector<std::uint8_t> digest(32);
  gsize len = digest.size();
  g_checksum_get_digest(c, digest.data(), &len);
  g_checksum_free(c);
  return digest;
}

std::string hex(const std::vector<std::uint8_t>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto x : b) {
    s.push_back(d[x >> 4]);
    s.push_back(d[x & 15]);
  }
  return s;
}

std::string base64(const std::vector<std::uint8_t>& b) {
  gchar* s = g_base64_encode(b.data(), b.size());
  std::string out(s);
  g_free(s);
  return out;
}

bool is_script(std::string_view key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

void pack_one(Item& it, const fs::path& cache) {
  std::vector<std::uint8_t> bytes;
  if (!read_file(it.file, bytes)) {
    it.error = "cannot read " + it.file.string();
    return;
  }
  it.size = bytes.size();
  const bool media = ulma::is_media_key(it.key);
  const auto digest = sha256(bytes);
  if (is_script(it.key)) it.script_hash = "'sha256-" + base64(digest) + "'";
  if (!media && !cache.empty()) {
    it.cache_name = hex(digest) + ".br" + std::to_string(kTextQuality);
    // A cached stream is used only when it still decodes to exactly these bytes' length.
    if (read_file(cache / it.cache_name, it.packed)) {
      std::vector<std::uint8_t> check(bytes.size() + 1);
      std::size_t n = check.size();
      if (BrotliDecoderDecompress(it.packed.size(), it.packed.data(), &n, check.data()) ==
              BROTLI_DECODER_RESULT_SUCCESS &&
          n == bytes.size() && std::equal(bytes.begin(), bytes.end(), check.begin())) {
        return;
      }
    }
  }
  std::size_t out_size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (out_size == 0) out_size = bytes.size() + 1024;
  it.packed.resize(out_size);
  const int quality = media ? kMediaQuality : kTextQuality;
  const int lgwin = media ? BROTLI_DEFAULT_WINDOW : BROTLI_MAX_WINDOW_BITS;
  if (!BrotliEncoderCompress(quality, lgwin, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(),
                             &out_size, it.packed.data())) {
    it.error = "cannot compress " + it.file.string();
    return;
  }
  it.packed.resize(out_size);
  if (!it.cache_name.empty()) write_file(cache / it.cache_name, it.packed.data(), out_size);
}

// Makefile syntax as Ninja reads it.
std::string dep_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

int usage() {
  std::cerr << "usage: ulma-pack --out TABLE --depfile DEP [--cache DIR] ROOT=/PREFIX/ ...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out, depfile, cache;
  struct Root {
    fs::path dir;
    std::string prefix;
    bool optional = false;
  };
  std::vector<Root> roots;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--out" || a == "--depfile" || a == "--cache") && i + 1 < argc) {
      (a == "--out" ? out : a == "--depfile" ? depfile : cache) = argv[++i];
    } else if (auto eq = a.find('='); eq != std::string::npos) {
      std::string prefix = a.substr(eq + 1);
      if (prefix.empty() || prefix.front() != '/') prefix = "/" + prefix;
      if (prefix.back() != '/') prefix.push_back('/');
      std::string dir = a.substr(0, eq);
      const bool optional = !dir.empty() && dir.front() == '?';
      if (optional) dir.erase(0, 1);
      roots.push_back(Root{dir, prefix, optional});
    } else {
      return usage();
    }
  }
  if (out.empty() || roots.empty()) return usage();

  std::vector<Item> items;
  std::vector<fs::path> folders;
  for (const auto& [root, prefix, optional] : roots) {
    std::error_code ec;
    if (optional && !fs::is_directory(root, ec)) continue;
    if (!fs::is_directory(root, ec)) {
      std::cerr << "ulma-pack: no folder " << root << "\n";
      return 1;
    }
    folders.push_back(fs::absolute(root));
    // What is in the tree, and only that: a link is not followed (a link to a folder could lead
    // anywhere, /etc or back up into a loop; a link to a file could put any file of the machine
    // into the program), so it is left out and named.
    auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code link_ec;
      if (it->is_symlink(link_ec)) {
        std::cerr << "ulma-pack: left out " << it->path().string() << ": a link is not followed\n";
        continue;
      }
      // Hidden files and leftovers of interrupted writes are never part of the front end.
      if (name.starts_with(".") || name.ends_with(".tmp") || name.ends_with(".part")) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (it->is_directory()) {
        folders.push_back(fs::absolute(it->path()));
      } else if (it->is_regular_file()) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        items.push_back(Item{prefix + rel, fs::absolute(it->path()), {}, 0, {}, {}, {}});
      }
    }
    if (ec) {
      std::cerr << "ulma-pack: cannot list " << root << ": " << ec.message() << "\n";
      return 1;
    }
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].key == items[i - 1].key) {
      std::cerr << "ulma-pack: two files for " << items[i].key << "\n";
      return 1;
    }
  }
  if (!cache.empty()) fs::create_directories(cache);

  // Largest first, so one long text does not finish alone at the end.
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<std::uintmax_t> sizes(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::error_code ec;
    sizes[i] = fs::file_size(items[i].file, ec);
  }
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return sizes[a] > sizes[b]; });
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t k; (k = next.fetch_add(1)) < order.size();) pack_one(items[order[k]], cache);
    });
  }
  for (auto& t : pool) t.join();
  for (const auto& it : items) {
    if (!it.error.empty()) {
      std::cerr << "ulma-pack: " << it.error << "\n";
      return 1;
    }
  }

  std::vector<ulma::TableEntryInfo> infos;
  std::vector<std::string> hashes;
  std::uint64_t offset = 0;
  for (const auto& it : items) {
    infos.push_back({it.key, it.packed.size(), it.size});
    offset += it.packed.size();
    if (!it.script_hash.empty()) hashes.push_back(it.script_hash);
  }
  const std::string head = ulma::table_header(infos, hashes);
  const fs::path tmp = out.string() + ".part";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(head.data(), static_cast<std::streamsize>(head.size()));
    for (const auto& it : items) {
      o.write(reinterpret_cast<const char*>(it.packed.data()),
              static_cast<std::streamsize>(it.packed.size()));
    }
    if (!o) {
      std::cerr << "ulma-pack: cannot write " << tmp << "\n";
      return 1;
    }
  }
  fs::rename(tmp, out);

  if (!cache.empty()) {  // keep only what this table uses
    std::set<std::string> used;
    for (const auto& it : items) used.insert(it.cache_name);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cache, ec)) {
      if (!used.count(e.path().filename().string())) fs::remove(e.path(), ec);
    }
  }
  if (!depfile.empty()) {
    std::string d = dep_escape(out.string()) + ":";
    for (const auto& f : folders) d += " \\\n  " + dep_escape(f.string());
    for (const auto& it : items) d += " \\\n  " + dep_escape(it.file.string());
    d += "\n";
    if (!write_file(depfile, d.data(), d.size())) {
      std::cerr << "ulma-pack: cannot write " << depfile << "\n";
      return 1;
    }
  }
  std::uint64_t raw = 0;
  for (const auto& it : items) raw += it.size;
  std::printf("ulma-pack: %zu entries, %zu scripts, %.1f MB -> %.1f MB\n", items.size(),
              hashes.size(), raw / 1048576.0, offset / 1048576.0);
  return 0;
}
