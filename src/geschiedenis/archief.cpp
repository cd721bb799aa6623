// The history of the mosque folder in git (libgit2).
#include "geschiedenis/archief.h"

#include <git2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "geschiedenis/schrijven.h"
#include "rooster/rooster.h"

namespace tervalo::geschiedenis {

namespace fs = std::filesystem;

namespace {

// libgit2 is started once per process and never shut down: archives may come
// and go on any thread.
void start_libgit2() {
  // The initialiser of a local static runs once, even when several threads open their first
  // archive together.
  static const int gestart = git_libgit2_init();
  (void)gestart;
}

// Ties a libgit2 object to its own free function at compile time, so a Houder releases it on each
// way out, exceptions included.
template <typename T, void (*Vrij)(T*)>
struct Vrijgever {
  void operator()(T* p) const { Vrij(p); }
};
template <typename T, void (*Vrij)(T*)>
using Houder = std::unique_ptr<T, Vrijgever<T, Vrij>>;

using Repo = Houder<git_repository, git_repository_free>;
using Index = Houder<git_index, git_index_free>;
using Commit = Houder<git_commit, git_commit_free>;
using Boom = Houder<git_tree, git_tree_free>;
using Handtekening = Houder<git_signature, git_signature_free>;
using Wandeling = Houder<git_revwalk, git_revwalk_free>;
using Verschil = Houder<git_diff, git_diff_free>;
using Blob = Houder<git_blob, git_blob_free>;

// libgit2 keeps one last error per thread, so this must be read before another libgit2 call can
// replace it.
std::string git_reden() {
  const git_error* e = git_error_last();
  return e && e->message ? e->message : "onbekende fout";
}

// libgit2 reports failure with negative codes; zero and positive results pass.
void controleer(int r, const std::string& wat) {
  if (r < 0) throw Fout(wat + " (git: " + git_reden() + ")");
}

std::string hex(const git_oid& id) {
  char b[GIT_OID_HEXSZ + 1];
  git_oid_tostr(b, sizeof b, &id);
  return b;
}

// Two absent ids are equal, an absent and a present one are not. raakt() relies on this to see a
// folder appear or disappear.
bool gelijk(const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || git_oid_equal(&*a, &*b);
}

// libgit2 1.5 refuses a repository of another user with GIT_EOWNER, or (when
// no safe.directory is configured at all) with "config value 'safe.directory'
// was not found": both mean "not yours", never "no repository".
bool eigenaar_fout(int code) {
  if (code == GIT_EOWNER) return true;
  const std::string r = git_reden();
  return r.find("safe.directory") != std::string::npos || r.find("not owned") != std::string::npos;
}

// Skips the store's own temporary files when the working tree is taken in.
int sla_tijdelijk_over(const char* pad, const char*, void*) {
  // Returning 1 makes libgit2 skip the path and 0 takes it in. The last part of the path alone is
  // compared, so the prefix works in each folder.
  std::string_view p(pad);
  const auto streep = p.rfind('/');
  const std::string_view naam = streep == std::string_view::npos ? p : p.substr(streep + 1);
  return naam.substr(0, TIJDELIJK_VOORVOEGSEL.size()) == TIJDELIJK_VOORVOEGSEL ? 1 : 0;
}

std::string zonder_slot_regels(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// The extra test on the dot keeps names such as ".git" from being used as a mosque folder.
bool geldige_moskeenaam(std::string_view slug) { return geldige_slug(slug) && slug.front() != '.'; }

bool geldige_bestandsnaam(std::string_view naam) {
  // Refusing a leading dot also rules out "." and "..", and with the slash refused below a name
  // cannot leave its folder.
  if (naam.empty() || naam.size() > 255 || naam.front() == '.') return false;
  return std::none_of(naam.begin(), naam.end(),
                      [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The state and the work behind Archief. These methods take no lock themselves: the public ones
// lock `mutex` once and then call in here. The mutex is not recursive, so code in here must call
// its fellow methods and not Archief's.
struct Archief::Binnen {
  fs::path map;
  std::function<std::int64_t()> klok;
  Repo repo;
  std::mutex mutex;

  std::optional<git_oid> head() {
    git_oid id;
    const int r = git_reference_name_to_id(&id, repo.get(), "HEAD");
    // A repository without a commit has a HEAD that points to a branch that does not exist yet.
    // That is a normal state; other failures throw.
    if (r == GIT_ENOTFOUND || r == GIT_EUNBORNBRANCH) return std::nullopt;
    controleer(r, "de laatste versie is niet te lezen");
    return id;
  }

  Commit commit(const git_oid& id) {
    git_commit* c = nullptr;
    controleer(git_commit_lookup(&c, repo.get(), &id), "versie " + hex(id) + " is niet te lezen");
    return Commit(c);
  }

  Boom boom(const git_oid& id) {
    git_tree* t = nullptr;
    controleer(git_tree_lookup(&t, repo.get(), &id), "map " + hex(id) + " is niet te lezen");
    return Boom(t);
  }

  Boom boom_van(const git_commit* c) {
    git_tree* t = nullptr;
    controleer(git_commit_tree(&t, c), "versie " + hex(*git_commit_id(c)) + " is niet te lezen");
    return Boom(t);
  }

  // The id of slug/ in a version (a tree, or whatever stands under that name).
  std::optional<git_oid> map_id(const git_commit* c, const std::string& slug) {
    Boom t = boom_van(c);
    const git_tree_entry* e = git_tree_entry_byname(t.get(), slug.c_str());
    if (!e) return std::nullopt;
    // The entry belongs to the tree `t`, so the id is copied out before `t` is freed.
    return *git_tree_entry_id(e);
  }

  // slug/ as a tree in a version; null when it has no folder there.
  Boom map_boom(const git_commit* c, const std::string& slug) {
    Boom t = boom_van(c);
    const git_tree_entry* e = git_tree_entry_byname(t.get(), slug.c_str());
    if (!e || git_tree_entry_type(e) != GIT_OBJECT_TREE) return nullptr;
    return boom(*git_tree_entry_id(e));
  }

  // Whether a version changed slug/: it differs from each of its parents (as
  // git log shows a path's history: a merge that took one side unchanged does not count).
  bool raakt(const git_commit* c, const std::string& slug) {
    // Comparing ids is enough, as git derives a tree's id from its contents. A removed folder
    // gives an empty id here and a filled one in the parent, so the removal counts as a change.
    const auto hier = map_id(c, slug);
    const unsigned n = git_commit_parentcount(c);
    // The first commit has nothing to compare with, so it counts when the folder is in it.
    if (n == 0) return hier.has_value();
    for (unsigned i = 0; i < n; ++i) {
      git_commit* o = nullptr;
      controleer(git_commit_parent(&o, c, i), "de vorige versie is niet te lezen");
      Commit ouder(o);
      if (gelijk(map_id(ouder.get(), slug), hier)) return false;
    }
    return true;
  }

  // Describes a commit as seen from one mosque. The file list comes from comparing slug/ in this
  // commit with slug/ in its first parent, so the paths are relative to the mosque folder: "a.txt"
  // and not "noor/a.txt".
  Versie versie(const git_commit* c, const std::string& slug) {
    Versie v;
    v.id = hex(*git_commit_id(c));
    const git_signature* a = git_commit_author(c);
    v.auteur = a && a->name ? a->name : "";
    v.tijd = a ? static_cast<std::int64_t>(a->when.time) : 0;
    v.bericht = zonder_slot_regels(git_commit_message(c) ? git_commit_message(c) : "");
    Boom nieuw = map_boom(c, slug);
    // Stays null without a parent or without the folder there. The comparison takes a null tree as
    // empty, so all files of a new mosque are listed as added.
    Boom oud;
    if (git_commit_parentcount(c) > 0) {
      git_commit* o = nullptr;
      controleer(git_commit_parent(&o, c, 0), "de vorige versie is niet te lezen");
      Commit ouder(o);
      oud = map_boom(ouder.get(), slug);
    }
    git_diff* d = nullptr;
    controleer(git_diff_tree_to_tree(&d, repo.get(), oud.get(), nieuw.get(), nullptr),
               "de wijzigingen van versie " + v.id + " zijn niet te lezen");
    Verschil verschil(d);
    for (size_t i = 0; i < git_diff_num_deltas(d); ++i) {
      const git_diff_delta* delta = git_diff_get_delta(d, i);
      const char* pad = delta->status == GIT_DELTA_DELETED ? delta->old_file.path : delta->new_file.path;
      if (pad) v.bestanden.emplace_back(pad);
    }
    std::sort(v.bestanden.begin(), v.bestanden.end());
    return v;
  }

  // The versions that changed slug/, newest first, at most `max`.
  std::vector<Versie> versies(const std::string& slug, std::size_t max) {
    std::vector<Versie> uit;
    const auto h = head();
    if (!h || max == 0) return uit;
    git_revwalk* w = nullptr;
    controleer(git_revwalk_new(&w, repo.get()), "de geschiedenis is niet te lezen");
    Wandeling wandeling(w);
    // Topological order puts a commit before its parents even when their clocks disagree; time
    // orders the rest.
    controleer(git_revwalk_sorting(w, GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME), "de geschiedenis is niet te lezen");
    controleer(git_revwalk_push(w, &*h), "de geschiedenis is niet te lezen");
    git_oid id;
    int r;
    while ((r = git_revwalk_next(&id, w)) == 0) {
      Commit c = commit(id);
      // Skipped commits do not count towards `max`, so for a mosque with few changes the walk can
      // reach the first commit.
      if (!raakt(c.get(), slug)) continue;
      uit.push_back(versie(c.get(), slug));
      if (uit.size() >= max) break;
    }
    // GIT_ITEROVER is the normal end of the walk, and leaving through the break keeps r at 0.
    if (r < 0 && r != GIT_ITEROVER) controleer(r, "de geschiedenis is niet te lezen");
    return uit;
  }

  std::optional<Versie> laatste(const std::string& slug) {
    auto v = versies(slug, 1);
    if (v.empty()) return std::nullopt;
    return std::move(v.front());
  }

  Handtekening handtekening(const Auteur& a) {
    const std::string email = a.email.empty() ? a.naam + "@tervalo.invalid" : a.email;
    // libgit2 refuses angle brackets; a line break would end the commit's header line.
    auto stuurteken = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    // The email is checked after the fallback address has been built, so a control character in
    // the name is caught in either case.
    if (std::any_of(a.naam.begin(), a.naam.end(), stuurteken) || std::any_of(email.begin(), email.end(), stuurteken))
      throw Fout("ongeldige auteur: stuurtekens in naam of e-mail");
    git_signature* s = nullptr;
    // The time comes from the clock given to open(), with offset 0, so versions are recorded in
    // UTC.
    controleer(git_signature_new(&s, a.naam.c_str(), email.c_str(), static_cast<git_time_t>(klok()), 0),
               "ongeldige auteur '" + a.naam + "'");
    return Handtekening(s);
  }

  Index index() {
    git_index* i = nullptr;
    controleer(git_repository_index(&i, repo.get()), "de index van git is niet te lezen");
    Index idx(i);
    // The 1 forces a read from disk, which drops entries staged in memory by an earlier call that
    // failed before its commit.
    controleer(git_index_read(i, 1), "de index van git is niet te lezen");
    return idx;
  }

  // A commit of the index's tree on top of HEAD (or the first one), moving
  // HEAD's branch; libgit2 refuses when HEAD moved meanwhile.
  git_oid leg_vast(git_index* idx, const git_signature* wie, const std::string& bericht,
                   const std::optional<git_oid>& ouder) {
    // Writes the index as tree objects first, because a commit refers to a tree by its id.
    git_oid boom_id;
    controleer(git_index_write_tree(&boom_id, idx), "de versie is niet vast te leggen");
    Boom b = boom(boom_id);
    // Declared outside the if so that the pointer in `ouders` stays valid until the commit is
    // made.
    Commit ouder_c;
    const git_commit* ouders[1] = {nullptr};
    size_t n = 0;
    if (ouder) {
      ouder_c = commit(*ouder);
      ouders[0] = ouder_c.get();
      n = 1;
    }
    git_oid id;
    // Brings the message to exactly one closing line break, however many the caller gave.
    const std::string tekst = zonder_slot_regels(bericht) + "\n";
    // Naming "HEAD" makes libgit2 move the current branch to the new commit. The same signature
    // serves as author and committer.
    controleer(git_commit_create(&id, repo.get(), "HEAD", wie, wie, nullptr, tekst.c_str(), b.get(), n, ouders),
               "de versie is niet vast te leggen");
    // Saved after the commit, so the index on disk matches the new HEAD and the next index()
    // starts from it.
    controleer(git_index_write(idx), "de index van git is niet te schrijven");
    return id;
  }

  // Whether the index's tree differs from HEAD's (always, without a HEAD).
  bool anders_dan_head(git_index* idx, const std::optional<git_oid>& h, std::vector<std::string>* paden) {
    git_oid boom_id;
    controleer(git_index_write_tree(&boom_id, idx), "de map is niet te lezen");
    if (!h) return true;
    Commit c = commit(*h);
    // Equal tree ids mean equal contents, so no file needs comparing.
    if (git_oid_equal(git_commit_tree_id(c.get()), &boom_id)) return false;
    // The paths are worked out for a caller that wants them, and stay empty when there is no HEAD.
    if (paden) {
      Boom oud = boom_van(c.get());
      Boom nieuw = boom(boom_id);
      git_diff* d = nullptr;
      controleer(git_diff_tree_to_tree(&d, repo.get(), oud.get(), nieuw.get(), nullptr), "de map is niet te lezen");
      Verschil verschil(d);
      for (size_t i = 0; i < git_diff_num_deltas(d); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(d, i);
        paden->emplace_back(delta->status == GIT_DELTA_DELETED ? delta->old_file.path : delta->new_file.path);
      }
    }
    return true;
  }

  // Commits whatever was changed in the folder outside publiceer(), and tells whether there was
  // anything. The whole working tree goes into the index, whose tree is then compared with HEAD's.
  // Without a HEAD it makes the first commit, even for an empty folder.
  bool handwerk() {
    Index idx = index();
    char patroon[] = "*";
    char* patronen[] = {patroon};
    git_strarray alles{patronen, 1};
    controleer(git_index_add_all(idx.get(), &alles, GIT_INDEX_ADD_DEFAULT, sla_tijdelijk_over, nullptr),
               "de map is niet te lezen");
    // Goes over the files git already tracks, so changed ones are refreshed and deleted ones leave
    // the index.
    controleer(git_index_update_all(idx.get(), &alles, sla_tijdelijk_over, nullptr), "de map is niet te lezen");
    const auto h = head();
    std::vector<std::string> paden;
    if (!anders_dan_head(idx.get(), h, &paden)) {
      controleer(git_index_write(idx.get()), "de index van git is niet te schrijven");
      return false;
    }
    std::string bericht;
    if (!h) {
      bericht = "Eerste versie: de bestanden zoals ze waren";
    } else {
      bericht = "handmatig\n";
      // Gives the subject "handmatig", an empty line, and then one changed path per line.
      for (const auto& p : paden) bericht += "\n" + p;
    }
    Handtekening wie = handtekening(HANDMATIG);
    leg_vast(idx.get(), wie.get(), bericht, h);
    return true;
  }

  std::map<std::string, std::string> inhoud(const std::string& slug, const std::string& versie) {
    if (!geldige_moskeenaam(slug)) throw Fout("ongeldige moskeenaam '" + slug + "'");
    git_oid id;
    // Asks for the full id: a shortened one or a branch name such as "main" is refused. The length
    // is tested first, so the parser gets exactly the digits it reads.
    if (versie.size() != GIT_OID_HEXSZ ||
        !std::all_of(versie.begin(), versie.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) ||
        git_oid_fromstr(&id, versie.c_str()) < 0)
      throw Fout("onbekende versie '" + versie + "'");
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, repo.get(), &id) < 0) throw Fout("onbekende versie '" + versie + "'");
    Commit com(c);
    std::map<std::string, std::string> uit;
    Boom t = map_boom(c, slug);
    // A version without this folder gives an empty map, while an unknown version throws.
    if (!t) return uit;
    for (size_t i = 0; i < git_tree_entrycount(t.get()); ++i) {
      const git_tree_entry* e = git_tree_entry_byindex(t.get(), i);
      const auto modus = git_tree_entry_filemode(e);
      // Takes plain files directly in the folder; subfolders, symbolic links and submodules are
      // passed over.
      if (modus != GIT_FILEMODE_BLOB && modus != GIT_FILEMODE_BLOB_EXECUTABLE) continue;
      git_blob* b = nullptr;
      controleer(git_blob_lookup(&b, repo.get(), git_tree_entry_id(e)), "bestand is niet te lezen");
      Blob blob(b);
      // Built from pointer and size, so NUL bytes survive, and copied before the blob is freed.
      uit.emplace(git_tree_entry_name(e),
                  std::string(static_cast<const char*>(git_blob_rawcontent(b)), git_blob_rawsize(b)));
    }
    return uit;
  }

  // Writes and commits a set of files for one mosque, where a name without data means delete.
  // `basis` is the id of the version the caller worked from, empty for a mosque without versions.
  // If another version is the latest by now, nothing of the caller's is written and the result is
  // false with that latest version.
  Uitkomst publiceer(const std::string& slug, const std::map<std::string, std::optional<std::string>>& bestanden,
                     const Auteur& auteur, const std::string& bericht, const std::string& basis) {
    if (!geldige_moskeenaam(slug)) throw Fout("ongeldige moskeenaam '" + slug + "'");
    for (const auto& [naam, _] : bestanden)
      if (!geldige_bestandsnaam(naam)) throw Fout("ongeldige bestandsnaam '" + naam + "'");
    // Made before anything on disk changes, so an invalid author leaves the folder as it was.
    Handtekening wie = handtekening(auteur);
    // Never through a link: a mosque folder is a plain folder of the repository.
    const fs::path mmap = map / slug;
    // lstat looks at the name itself, so a symbolic link to a folder fails the S_ISDIR test.
    struct stat st{};
    const bool bestaat = ::lstat(mmap.c_str(), &st) == 0;
    if (!bestaat && errno != ENOENT) throw Fout("map " + mmap.string() + " is niet te lezen: " + std::strerror(errno));
    if (bestaat && !S_ISDIR(st.st_mode)) throw Fout(mmap.string() + " is geen gewone map");

    // Must come before the check on `basis`. If the caller started from version A and a file of
    // this mosque was then edited by hand, that edit becomes version B here, and the caller is
    // turned down instead of overwriting it.
    handwerk();
    auto nu = laatste(slug);
    if ((nu ? nu->id : std::string()) != basis) return {false, nu.value_or(Versie{})};

    if (!bestaat) {
      // EEXIST is accepted because the folder may have been made since the lstat above.
      if (::mkdir(mmap.c_str(), 0777) != 0 && errno != EEXIST)
        throw Fout("kan map " + mmap.string() + " niet maken: " + std::strerror(errno));
    }
    for (const auto& [naam, data] : bestanden) {
      if (data)
        schrijf_atomisch(mmap, naam, *data);
      else
        verwijder_bestand(mmap, naam);
    }

    // Read again because the files have changed since handwerk(). Just the given names are staged,
    // so other edits made meanwhile wait for the next handwerk().
    Index idx = index();
    for (const auto& [naam, data] : bestanden) {
      const std::string pad = slug + "/" + naam;
      controleer(data ? git_index_add_bypath(idx.get(), pad.c_str()) : git_index_remove_bypath(idx.get(), pad.c_str()),
                 "kan " + pad + " niet vastleggen");
    }
    const auto h = head();
    // The given files were already as asked. That counts as success with the current version, and
    // no empty commit is made.
    if (!anders_dan_head(idx.get(), h, nullptr)) {
      controleer(git_index_write(idx.get()), "de index van git is niet te schrijven");
      ::rmdir(mmap.c_str());  // a new mosque without files leaves no folder
      return {true, nu.value_or(Versie{})};
    }
    std::string tekst = bericht;
    // A message of nothing but line breaks counts as empty too. The replacement reads like
    // "Gewijzigd in noor: a.txt b.txt".
    if (zonder_slot_regels(tekst).empty()) {
      tekst = "Gewijzigd in " + slug + ":";
      for (const auto& [naam, _] : bestanden) tekst += " " + naam;
    }
    const git_oid id = leg_vast(idx.get(), wie.get(), tekst, h);
    ::rmdir(mmap.c_str());  // only when the mosque's last file went
    Commit c = commit(id);
    return {true, versie(c.get(), slug)};
  }

  // Restores an old version by publishing it as a new one, so the versions in between stay in the
  // history. It gathers the changes and leaves the writing and the check on `basis` to
  // publiceer().
  Uitkomst terugzetten(const std::string& slug, const std::string& versie_id, const Auteur& auteur,
                       const std::string& basis) {
    // Read first, so an invalid name or unknown version throws before handwerk() can commit
    // anything.
    auto oud = inhoud(slug, versie_id);
    // Commits hand-made files before HEAD is listed, so those missing from the old version are on
    // the list to be deleted.
    handwerk();
    const auto h = head();
    std::map<std::string, std::optional<std::string>> bestanden;
    if (h) {
      // First marks each current file for deletion; the loop below then puts the old contents over
      // it. With a and b now, and a and c in the old version, a and c are written and b is
      // deleted. Names that publiceer() would refuse are left out, as one of them would make the
      // whole restore throw.
      for (auto& [naam, _] : inhoud(slug, hex(*h)))
        if (geldige_bestandsnaam(naam)) bestanden[naam] = std::nullopt;
    }
    for (auto& [naam, data] : oud)
      if (geldige_bestandsnaam(naam)) bestanden[naam] = std::move(data);
    git_oid id;
    // inhoud() has already accepted this id, so it parses here.
    git_oid_fromstr(&id, versie_id.c_str());
    Commit c = commit(id);
    const git_signature* a = git_commit_author(c.get());
    const std::string bericht = "Teruggezet naar de versie van " + std::string(a && a->name ? a->name : "?") +
                                " (" + versie_id.substr(0, 7) + ")";
    return publiceer(slug, bestanden, auteur, bericht, basis);
  }
};

// The constructor, moves and destructor are defined here because unique_ptr needs the full Binnen
// to destroy it, and the type is complete only in this source file.
Archief::Archief(std::unique_ptr<Binnen> binnen) : binnen_(std::move(binnen)) {}
Archief::Archief(Archief&&) noexcept = default;
Archief& Archief::operator=(Archief&&) noexcept = default;
Archief::~Archief() = default;

Archief Archief::open(const fs::path& map, std::function<std::int64_t()> klok) {
  start_libgit2();
  struct stat st{};
  // stat follows links, so the mosque folder itself may be a symbolic link, unlike the folders
  // inside it.
  if (::stat(map.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw Fout("de moskeemap " + map.string() + " bestaat niet of is geen map");
  // Only a folder without any .git becomes a new repository: whatever stands
  // there (a repository of another user, a broken one) is reported as it is.
  const fs::path git = map / ".git";
  struct stat git_st{};
  // Any failure other than "does not exist" counts as present, so a .git that cannot be examined
  // does not lead to a new repository. errno is read only when lstat failed.
  const bool heeft_git = ::lstat(git.c_str(), &git_st) == 0 || errno != ENOENT;
  git_repository* r = nullptr;
  if (heeft_git) {
    // NO_SEARCH keeps libgit2 from climbing to a repository in a parent folder and recording the
    // versions there.
    const int code = git_repository_open_ext(&r, map.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
    if (code < 0) {
      if (eigenaar_fout(code))
        throw Fout("de moskeemap " + map.string() + " is van een andere gebruiker (uid " + std::to_string(st.st_uid) +
                   ") dan deze (uid " + std::to_string(::geteuid()) +
                   "): git weigert haar; geef de map en alles erin aan de gebruiker van de dienst (git: " + git_reden() +
                   ")");
      throw Fout("de git-opslag in " + git.string() + " is niet te openen (git: " + git_reden() + ")");
    }
  } else {
    git_repository_init_options o = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    // Makes the call fail if a repository has appeared since the check above.
    o.flags = GIT_REPOSITORY_INIT_NO_REINIT;
    o.initial_head = "main";
    controleer(git_repository_init_ext(&r, map.c_str(), &o), "kan geen git-opslag maken in " + map.string());
  }
  auto b = std::make_unique<Binnen>();
  // From here Binnen owns the repository, so the throw below frees it too.
  b->repo.reset(r);
  b->map = map;
  b->klok = std::move(klok);
  // A bare repository has no files beside it, while handwerk() and publiceer() work on files in
  // the folder.
  if (git_repository_is_bare(r)) throw Fout("de git-opslag in " + map.string() + " heeft geen werkmap");
  // A new repository (or one without any commit) starts with the files as they are.
  if (!b->head()) b->handwerk();
  return Archief(std::move(b));
}

// Read without the lock: the path is set in open(), before the archive is handed out.
const fs::path& Archief::map() const { return binnen_->map; }

bool Archief::leg_handwerk_vast() {
  std::lock_guard slot(binnen_->mutex);
  return binnen_->handwerk();
}

std::optional<Versie> Archief::laatste(const std::string& slug) {
  // Checked here because the method behind it does not check the name; inhoud() and publiceer() do
  // so themselves.
  if (!geldige_moskeenaam(slug)) throw Fout("ongeldige moskeenaam '" + slug + "'");
  std::lock_guard slot(binnen_->mutex);
  return binnen_->laatste(slug);
}

std::vector<Versie> Archief::geschiedenis(const std::string& slug, std::size_t max) {
  if (!geldige_moskeenaam(slug)) throw Fout("ongeldige moskeenaam '" + slug + "'");
  std::lock_guard slot(binnen_->mutex);
  return binnen_->versies(slug, max);
}

std::map<std::string, std::string> Archief::inhoud(const std::string& slug, const std::string& versie) {
  std::lock_guard slot(binnen_->mutex);
  return binnen_->inhoud(slug, versie);
}

Archief::Uitkomst Archief::publiceer(const std::string& slug,
                                     const std::map<std::string, std::optional<std::string>>& bestanden,
                                     const Auteur& auteur, const std::string& bericht, const std::string& basis) {
  // One lock covers the check on `basis`, the writing and the commit. Of two threads that publish
  // different changes from the same version, the second sees the first one's commit and gets
  // false.
  std::lock_guard slot(binnen_->mutex);
  return binnen_->publiceer(slug, bestanden, auteur, bericht, basis);
}

Archief::Uitkomst Archief::terugzetten(const std::string& slug, const std::string& versie, const Auteur& auteur,
                                       const std::string& basis) {
  // Held over the whole restore, so no other call on this archive can commit between reading the
  // old version and publishing it.
  std::lock_guard slot(binnen_->mutex);
  return binnen_->terugzetten(slug, versie, auteur, basis);
}

}  // namespace tervalo::geschiedenis
