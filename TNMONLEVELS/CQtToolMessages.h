/*
 * Declares the on-screen message sink, whose parent widget can be replaced later and then applies
 * to the boxes that follow.
 */
#pragma once

#include "IToolMessages.h"

class QWidget;

// The tool's message boxes on screen.
class CQtToolMessages : public IToolMessages {
 public:
  explicit CQtToolMessages(QWidget* parent = nullptr) : m_parent(parent) {}
  void SetParent(QWidget* parent) { m_parent = parent; }
  void ShowMessage(const std::string& text) override;

 private:
  QWidget* m_parent;
};
