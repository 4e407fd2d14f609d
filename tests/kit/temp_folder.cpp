/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it with the
 * object.
 */
#include "kit/temp_folder.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace q::kit {

TempFolder::TempFolder() {
  // mkdtemp overwrites the six X in place, so it needs a writable string.
  std::string templ = (std::filesystem::temp_directory_path() / "quistral-test-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempFolder::~TempFolder() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace q::kit
