// A texture: an image of the scene's folder, named by its path relative to that folder (as a
// sprite's image is). The scene keeps one texture per path (Scene::texture), so two references
// to one image are the same texture, and a texture lives as long as its scene: a texture value
// never refers to a destroyed one.
#pragma once

#include <string>

namespace p2d {

struct Texture {
  std::string path;  // relative to the scene file's folder, '/' between names
};

}  // namespace p2d
