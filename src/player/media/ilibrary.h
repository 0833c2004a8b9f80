#pragma once
// The interface of the root object of every asset library file. The loader keeps a loaded file
// as a library exactly when its root offers this interface.
//
// The contents lists are new lists on every call, sorted by character code. The lookups make a
// new instance on every call and give null for every miss (an unknown name, a name registered in
// the other store, an instance that cannot be made); they never throw and print nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/markup.h"
#include "platform/movie_clip.h"
#include "platform/sound.h"

namespace vintrel::media {

class ILibrary {
 public:
  virtual ~ILibrary() = default;

  // In declared order.
  virtual std::vector<std::string> clipContents() const = 0;
  virtual std::vector<std::string> soundContents() const = 0;
  virtual std::vector<std::string> xmlContents() const = 0;
  // A new clip of the clip symbol registered under the name, or null.
  virtual std::shared_ptr<platform::MovieClip> getElement(const std::string& name) const = 0;
  // The sound registered under the name (its decoded data, shared: one buffer plays on any
  // number of channels), or null.
  virtual platform::SoundBuffer::Ptr getSound(const std::string& name) const = 0;
  // The document stored under the id, the same object on every call, or null.
  virtual platform::XmlDocPtr getXML(const std::string& id) const = 0;
};

}  // namespace vintrel::media
