// Settings for drawing the colliders of an object while the scene plays: whether they are shown,
// which kind, filled or outlined, and in which colour at rest and while in contact. The painter
// (and so the window) draws the shapes the physics holds, over each camera's picture; after every
// physics step the settings ask the physics whether a collider they show touches another.
// Game code gives the settings their fields by deriving from this class.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

#include <vector>

namespace p2d {

class SceneObject;

class ColliderDisplay : public Component, public StepWatcher {
 public:
  // Whether anything is drawn.
  virtual bool display_shown() const = 0;
  // True: polygons and circles are filled and edges drawn as wide bands; false: outlines.
  virtual bool display_filled() const = 0;
  // The kind of collider drawn; colliders of other kinds are not.
  virtual ColliderKind display_kind() const = 0;
  // The colour to draw in now (its alpha included), at rest or in contact.
  virtual Color display_color() const = 0;
  // The object whose colliders are drawn; nullptr (the default) for this component's own.
  virtual SceneObject* display_object() const { return nullptr; }
  // Told after each physics step's contact callbacks: whether a collider this display shows
  // touches another collider (a trigger contact or a collision).
  virtual void set_in_contact(bool in_contact) = 0;

  // The colliders drawn, in hierarchy order: those of display_kind() on the display object and
  // on its descendants, leaving out a descendant that carries settings of its own (and its
  // descendants: those settings draw them).
  void shown_colliders(std::vector<const Collider2D*>& out) const;

  // Watch the physics' steps, which sets the contact flag; a derived type that overrides them
  // calls these too.
  void on_enable() override;
  void on_disable() override;
  void after_physics_step(const Physics& physics) override;

 private:
  mutable std::vector<const SceneObject*> walk_;  // reused by shown_colliders
  std::vector<const Collider2D*> shown_;          // reused after each step
};

}  // namespace p2d
